// Values this page shares with the application. Each has one copy here, pinned to
// the application's source by tests/unit/parity.test.ts: the confirmation token must
// equal the compiled one byte for byte, or every move is refused with
// "confirmation token is required".
export const CONFIRMATION_TOKEN = 'move-to-trash';

/** The application refuses a move request with more paths than this. */
export const MAX_TRASH_ITEMS = 3;

/** The limits the application applies when the page sends none. */
export const DEFAULT_MAX_ENTRIES = 200000;
export const DEFAULT_MAX_DEPTH = 10;

/** How long the page waits for the shell to install its interface before saying there is none. */
export const INTERFACE_WAIT_MS = 1500;

/** The name on window under which the shell installs its command interface. */
export const INTERFACE_GLOBAL = '__VARDLUNE__';

/** Event the shell dispatches on window once its command interface is installed. */
export const READY_EVENT = 'vardlune-ready';

/** Event the application emits while a scan runs. */
export const PROGRESS_EVENT = 'scan-progress';

/** How the application's refusal of a path starts when it cannot reach the path. */
export const PATH_UNAVAILABLE_PREFIX = 'path is not available: ';
