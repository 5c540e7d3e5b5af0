// Values this page shares with the application. The confirmation token must equal
// the application's compiled token byte for byte, or every move is refused with
// "confirmation token is required"; tests/unit/config.test.ts compares the two.
export const CONFIRMATION_TOKEN = 'move-to-trash';

/** The application refuses a move request with more paths than this. */
export const MAX_TRASH_ITEMS = 3;

/** How long the page waits for the shell to install its interface before saying there is none. */
export const INTERFACE_WAIT_MS = 1500;

/** Event the shell dispatches on window once window.__VARDLUNE__ is installed. */
export const READY_EVENT = 'vardlune-ready';

/** Event the application emits while a scan runs. */
export const PROGRESS_EVENT = 'scan-progress';
