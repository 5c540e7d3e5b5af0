import { INTERFACE_GLOBAL, INTERFACE_WAIT_MS, MAX_TRASH_ITEMS, PROGRESS_EVENT, READY_EVENT, CONFIRMATION_TOKEN } from './config';
import type {
  CommandInterface,
  ScanEnvironment,
  ScanOptions,
  ScanProgress,
  ScanReport,
  TrashResult,
} from './types';

/**
 * A command failure, carrying the application's own message unchanged. The
 * application rejects with a one-line string; anything else is rendered as text.
 */
export class CommandFailure extends Error {
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
    this.name = 'CommandFailure';
  }
}

export function failureText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    return String(reason);
  }
}

/**
 * Resolves with the shell's interface, or null when none appears within the wait.
 * The shell may install it after page scripts start and then dispatches READY_EVENT.
 */
export function waitForInterface(
  win: Window = window,
  timeoutMs: number = INTERFACE_WAIT_MS,
): Promise<CommandInterface | null> {
  if (win[INTERFACE_GLOBAL]) return Promise.resolve(win[INTERFACE_GLOBAL]);
  return new Promise((resolve) => {
    const done = (): void => {
      win.removeEventListener(READY_EVENT, done);
      clearTimeout(timer);
      resolve(win[INTERFACE_GLOBAL] ?? null);
    };
    const timer = setTimeout(done, timeoutMs);
    win.addEventListener(READY_EVENT, done);
  });
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function expectReport(value: unknown): ScanReport {
  const keys = ['topFiles', 'topDirs', 'skipped', 'errors', 'roots'];
  if (!isObject(value) || !keys.every((k) => Array.isArray(value[k]))) {
    throw new CommandFailure('scan_default_locations', 'the application sent a scan report this page cannot read');
  }
  return value as unknown as ScanReport;
}

/** A progress payload with every key the application writes, each of its type; anything else is not shown. */
function isProgress(value: unknown): value is ScanProgress {
  return (
    isObject(value) &&
    typeof value.entries === 'number' &&
    typeof value.bytes === 'number' &&
    typeof value.files === 'number' &&
    typeof value.currentDir === 'string' &&
    typeof value.elapsedMs === 'number' &&
    typeof value.final === 'boolean'
  );
}

function expectEnvironment(value: unknown): ScanEnvironment {
  if (!isObject(value) || typeof value.homePath !== 'string' || !Array.isArray(value.protectedLocations)) {
    throw new CommandFailure('scan_environment', 'the application sent an environment this page cannot read');
  }
  return value as unknown as ScanEnvironment;
}

function expectTrashResults(value: unknown, count: number): TrashResult[] {
  if (!Array.isArray(value) || value.length !== count || !value.every((r) => isObject(r) && typeof r.path === 'string')) {
    throw new CommandFailure('move_paths_to_trash', 'the application sent trash results this page cannot read');
  }
  return value as TrashResult[];
}

/**
 * Typed wrapper over the shell's command interface. Every method rejects with a
 * CommandFailure whose message is exactly what the application answered.
 */
export class VardluneClient {
  constructor(private readonly api: CommandInterface) {}

  private async call(command: string, args?: object): Promise<unknown> {
    try {
      return await this.api.invoke(command, args);
    } catch (reason) {
      throw new CommandFailure(command, failureText(reason));
    }
  }

  async scanEnvironment(): Promise<ScanEnvironment> {
    return expectEnvironment(await this.call('scan_environment'));
  }

  async scanDefaultLocations(options?: ScanOptions): Promise<ScanReport> {
    return expectReport(await this.call('scan_default_locations', options ? { options } : {}));
  }

  async cancelScan(): Promise<void> {
    await this.call('cancel_scan');
  }

  async openFullDiskAccessSettings(): Promise<void> {
    await this.call('open_full_disk_access_settings');
  }

  async moveToTrash(paths: string[]): Promise<TrashResult[]> {
    if (paths.length < 1 || paths.length > MAX_TRASH_ITEMS) {
      throw new CommandFailure('move_paths_to_trash', `pick between 1 and ${MAX_TRASH_ITEMS} items`);
    }
    const reply = await this.call('move_paths_to_trash', { paths, confirmation: CONFIRMATION_TOKEN });
    return expectTrashResults(reply, paths.length);
  }

  /** Subscribe before starting a scan; resolves with the unlisten function. */
  async onScanProgress(handler: (progress: ScanProgress) => void): Promise<() => void> {
    try {
      return await this.api.listen(PROGRESS_EVENT, (payload) => {
        if (isProgress(payload)) handler(payload);
      });
    } catch (reason) {
      throw new CommandFailure('listen', failureText(reason));
    }
  }
}
