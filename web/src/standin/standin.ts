import type { ScanEnvironment, ScanProgress, ScanReport, TrashResult } from '../types';

/**
 * What the stand-in answers. Rejections are strings, as the application's are.
 */
export interface StandinScript {
  environment: ScanEnvironment;
  report: ScanReport;
  progress: ScanProgress[];
  progressIntervalMs: number;
  /** The value move_paths_to_trash must carry as its confirmation. */
  token: string;
  /** Keep the scan running after the last progress event until cancel_scan arrives. */
  holdScan?: boolean;
  /** Hold only from this scan on (1 is the first); the scans before it finish. */
  holdFromScan?: number;
  /** Install the interface this many ms after the page starts, then dispatch the ready event. */
  installDelayMs?: number;
  /** Command name to the message it rejects with. */
  reject?: Record<string, string>;
  /** Path to the error its TrashResult carries. */
  refuse?: Record<string, string>;
  /** Reports for the later scans, in order (the second scan answers with the first); `report` answers after them. */
  laterReports?: ScanReport[];
  /** The disk figures a scan asked for them answers with; without, the report has none, as from an older application. */
  volume?: { capacityBytes: number; availableBytes: number } | null;
}

export interface StandinCall {
  command: string;
  args: unknown;
}

/**
 * Installs a stand-in for the shell's command interface on window. It must stay
 * self-contained: the browser tests pass it to the page as source text, so it may
 * use nothing from outside its own body. Calls are recorded in window.__STANDIN_CALLS__.
 */
export function installStandin(script: StandinScript): void {
  const w = window as unknown as Record<string, unknown>;
  const calls: StandinCall[] = [];
  w.__STANDIN_CALLS__ = calls;
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const emit = (event: string, payload: unknown) => listeners.get(event)?.forEach((h) => h(payload));
  const moved = new Set<string>();
  let finishCancelled: (() => void) | null = null;
  let scans = 0;

  const scan = () =>
    new Promise<ScanReport>((resolve) => {
      scans += 1;
      const hold = script.holdScan === true && scans >= (script.holdFromScan ?? 1);
      let i = 0;
      let last: ScanProgress | null = null;
      const finish = (report: ScanReport) => {
        clearInterval(timer);
        finishCancelled = null;
        emit('scan-progress', { ...(last ?? { entries: 0, bytes: 0, files: 0, currentDir: '', elapsedMs: 0 }), final: true });
        w.__STANDIN_ANSWERED_AT__ = performance.now();
        resolve(report);
      };
      const timer = setInterval(() => {
        if (i < script.progress.length) {
          last = script.progress[i++];
          emit('scan-progress', last);
        } else if (!hold) {
          finish(scans > 1 ? (script.laterReports?.[scans - 2] ?? script.report) : script.report);
        }
      }, script.progressIntervalMs);
      finishCancelled = () => {
        const r = script.report;
        const home = script.environment.homePath;
        finish({
          ...r,
          cancelled: true,
          roots: [],
          totalBytes: last ? last.bytes : 0,
          totalFiles: last ? last.files : 0,
          skipped: [...r.skipped, { path: home, reason: 'scan cancelled by user' }],
        });
      };
    });

  const trash = (args: { paths?: unknown; confirmation?: unknown }): TrashResult[] => {
    if (args.confirmation !== script.token) throw 'confirmation token is required';
    const paths = args.paths;
    if (!Array.isArray(paths) || paths.length < 1 || paths.length > 3) throw 'trash request must contain 1-3 paths';
    return paths.map((path: string) => {
      const refusal = script.refuse?.[path] ??
        (moved.has(path) ? 'path is not available: No such file or directory (os error 2)' : null);
      if (refusal) return { path, ok: false, error: refusal };
      moved.add(path);
      return { path, ok: true, error: null };
    });
  };

  const api = {
    invoke(command: string, args?: object): Promise<unknown> {
      calls.push({ command, args: args ?? null });
      const message = script.reject?.[command];
      if (message !== undefined) return Promise.reject(message);
      switch (command) {
        case 'scan_environment':
          return Promise.resolve(script.environment);
        case 'scan_default_locations': {
          const asked = (args as { options?: { volume?: unknown } } | undefined)?.options?.volume === true;
          return scan().then((r) => (asked && script.volume !== undefined ? { ...r, volume: script.volume } : r));
        }
        case 'cancel_scan':
          if (finishCancelled) setTimeout(finishCancelled, 50);
          return Promise.resolve(null);
        case 'open_full_disk_access_settings':
          return Promise.resolve(null);
        case 'move_paths_to_trash':
          return new Promise((resolve, reject) =>
            setTimeout(() => {
              try {
                resolve(trash((args ?? {}) as { paths?: unknown; confirmation?: unknown }));
              } catch (e) {
                reject(e);
              }
            }, 200));
        default:
          return Promise.reject(`Command ${command} not found`);
      }
    },
    listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
      calls.push({ command: `listen ${event}`, args: null });
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return Promise.resolve(() => set.delete(handler));
    },
  };

  const install = () => {
    w.__VARDLUNE__ = api;
    window.dispatchEvent(new Event('vardlune-ready'));
  };
  if (script.installDelayMs) setTimeout(install, script.installDelayMs);
  else install();
}
