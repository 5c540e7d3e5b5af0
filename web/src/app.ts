import { render } from 'lit-html';
import { VardluneClient, failureText, waitForInterface } from './client';
import { applyTrashResults } from './merge';
import { toggleCandidate, type Candidate } from './selection';
import { homeOf, initialState, parseLimit, showsPrevious, type AppState, type MapView } from './state';
import { lastComponent } from './paths';
import { KINDS, type BucketKind } from './buckets';
import { nextSort, type SortKey } from './sorting';
import { formatBytes, formatCountOf } from './format';
import { groupInSteps, knownGroups, scanStop } from './problems';
import { pageView } from './view/page';
import type { ScanOptions, ScanReport } from './types';
import type { Actions } from './actions';

import { DEFAULT_MAX_DEPTH, PATH_UNAVAILABLE_PREFIX } from './config';
import { loadHistory, recordMoves, recordScan, saveHistory } from './history';
import { canZoom } from './treemap';
import { isSelected } from './selection';
import { isWithin } from './paths';
import { progressView } from './view/scan_panel';
import { PROBLEM_ROWS, problemsView } from './view/problems_view';

/** How long the page waits for an animation frame before it draws from a timer. */
const FRAME_FALLBACK_MS = 100;
/** How often a cancel request is repeated while the scan has not answered. */
const CANCEL_REPEAT_MS = 400;
/** Below this window height the map, not the totals, starts the view after a scan. */
const LOW_WINDOW = 700;

/**
 * Owns the page state and talks to the application. Runs entirely on the page's
 * single thread; replies and progress events land here and re-render the page.
 */
export class App implements Actions {
  private state: AppState = initialState();
  private client: VardluneClient | null = null;
  private ticker: ReturnType<typeof setInterval> | null = null;
  private resizeObserver: ResizeObserver | null = null;
  private observed: Element | null = null;
  private returnFocusTo: HTMLElement | null = null;
  private dialogOpenedAt = 0;
  private holdInspected = false;
  private frame: number | null = null;
  private frameTimer: ReturnType<typeof setTimeout> | null = null;
  private wholePage = false;
  private cancelRepeat: ReturnType<typeof setInterval> | null = null;
  private drawn: AppState = this.state;

  constructor(private readonly root: HTMLElement) {}

  async start(): Promise<void> {
    // Fallback for WebKit builds without ResizeObserver.
    window.addEventListener('resize', () => this.measureTreemap());
    this.update({ history: loadHistory(storage()) });
    const api = await waitForInterface();
    if (!api) {
      this.update({ connection: 'absent', announcement: 'The application is not available, so scanning is off.' });
      return;
    }
    this.client = new VardluneClient(api);
    this.update({ connection: 'connected' });
    try {
      this.update({ env: await this.client.scanEnvironment() });
    } catch (e) {
      this.update({ envError: failureText(e) });
    }
  }

  /** Changes the state and draws the whole page on the next frame. */
  private update(patch: Partial<AppState>): void {
    this.state = { ...this.state, ...patch };
    this.wholePage = true;
    this.schedule();
  }

  /** Changes only what the progress strip shows; the rest of the page is not drawn again. */
  private updateProgress(patch: Partial<AppState>): void {
    this.state = { ...this.state, ...patch };
    this.schedule();
  }

  /** Changes only what the problem lists show. */
  private updateProblems(patch: Pick<AppState, 'openProblems'>): void {
    this.state = { ...this.state, ...patch };
    this.schedule();
  }

  private schedule(): void {
    if (this.frame !== null) return;
    // A window that is hidden or busy may hold back animation frames; a timer draws then.
    const run = () => {
      if (this.frame !== null) cancelAnimationFrame(this.frame);
      if (this.frameTimer !== null) clearTimeout(this.frameTimer);
      this.frame = null;
      this.frameTimer = null;
      this.draw();
    };
    this.frame = requestAnimationFrame(run);
    this.frameTimer = setTimeout(run, FRAME_FALLBACK_MS);
  }

  private draw(): void {
    if (this.wholePage) {
      this.wholePage = false;
      const before = this.drawn;
      render(pageView(this.state, this), this.root);
      this.drawn = this.state;
      this.afterRender(before);
    }
    const strip = this.root.querySelector<HTMLElement>('#progress-strip');
    if (strip) render(progressView(this.state), strip);
    // Drawn on its own, so that opening a long list does not draw the map and tables again.
    const problems = this.root.querySelector<HTMLElement>('#problems-host');
    if (problems) render(problemsView(this.state, this), problems);
  }

  private afterRender(before: AppState): void {
    const box = this.root.querySelector('#treemap-box');
    if (box && box !== this.observed && typeof ResizeObserver !== 'undefined') {
      this.resizeObserver?.disconnect();
      this.resizeObserver = new ResizeObserver(() => this.measureTreemap());
      this.resizeObserver.observe(box);
      this.observed = box;
      this.measureTreemap();
    } else if (box && typeof ResizeObserver === 'undefined') {
      this.measureTreemap();
    }
    // A tooltip that was up names a tile of the map as it was; it goes with every change of view or size.
    if (before.zoom !== this.state.zoom || before.kindFilter !== this.state.kindFilter || before.report !== this.state.report
      || before.treemapSize !== this.state.treemapSize) {
      const tip = this.root.querySelector<HTMLElement>('.map-tooltip');
      if (tip) {
        tip.hidden = true;
        delete tip.dataset.for;
      }
    }
  }

  private measureTreemap(): void {
    const box = this.root.querySelector('#treemap-box');
    if (!box) return;
    const width = Math.floor(box.clientWidth);
    const height = Math.floor(box.clientHeight);
    const cur = this.state.treemapSize;
    if (width !== cur.width || height !== cur.height) this.update({ treemapSize: { width, height } });
  }

  // ---- scanning -------------------------------------------------------------

  /** The scan button: what it does is decided now, from the state as it is, not as it was last drawn. */
  scanOrCancel(): void {
    const phase = this.state.scan.phase;
    if (phase === 'running') this.cancelScan();
    else if (phase !== 'cancelling') this.startScan();
  }

  startScan(): void {
    const client = this.client;
    const phase = this.state.scan.phase;
    if (!client || phase === 'running' || phase === 'cancelling') return;
    const maxEntries = parseLimit(this.state.options.maxEntries);
    const maxDepth = parseLimit(this.state.options.maxDepth);
    if (maxEntries === 'invalid' || maxDepth === 'invalid') {
      this.update({ options: { ...this.state.options, error: 'Limits are whole numbers; leave a field empty for the default.' } });
      return;
    }
    const options: ScanOptions =
      maxEntries === null && maxDepth === null ? { sizeTree: true, volume: true } : { maxEntries, maxDepth, sizeTree: true, volume: true };
    // The application raises a limit of 0 to 1, so the page says what was used.
    void this.runScan(client, options, Math.max(1, maxDepth ?? DEFAULT_MAX_DEPTH));
  }

  scanDeeper(): void {
    const phase = this.state.scan.phase;
    if (phase === 'running' || phase === 'cancelling') return;
    this.update({ options: { ...this.state.options, maxDepth: String(deeperThan(this.state.reportDepth)), error: null } });
    this.startScan();
  }

  private async runScan(client: VardluneClient, options: ScanOptions | undefined, depth: number): Promise<void> {
    const now = Date.now();
    const scrollAtStart = window.scrollY;
    this.update({
      options: { ...this.state.options, error: null },
      scan: { phase: 'running', progress: null, startedAt: now, now, error: null },
      announcement: 'Scanning your home folder.',
    });
    this.ticker = setInterval(() => this.updateProgress({ scan: { ...this.state.scan, now: Date.now() } }), 500);
    let unlisten: (() => void) | null = null;
    try {
      // Listen first, so that no progress of this scan is missed.
      unlisten = await client.onScanProgress((progress) => {
        const phase = this.state.scan.phase;
        if (phase === 'running' || phase === 'cancelling') this.updateProgress({ scan: { ...this.state.scan, progress } });
      });
    } catch {
      // Without progress the scan still works; the page then shows elapsed time only.
    }
    try {
      const report = await client.scanDefaultLocations(options);
      const stop = scanStop(report);
      const summary = `${formatBytes(report.totalBytes)} in ${formatCountOf(report.totalFiles, 'file')}`;
      const history = recordScan(this.state.history, report, homeOf(this.state), stop.kind === 'complete');
      if (history !== this.state.history) saveHistory(storage(), history);
      const zoom = this.state.zoom !== null && canZoom(report, homeOf(this.state), this.state.zoom) ? this.state.zoom : null;
      this.update({
        report,
        reportDepth: depth,
        history,
        zoom,
        past: [],
        selection: [],
        selectionNote: null,
        inspected: null,
        expanded: [],
        refusals: {},
        openProblems: {},
        scan: { ...this.state.scan, phase: 'finished', now: Date.now() },
        announcement:
          stop.kind === 'cancelled' ? `Scan cancelled. Showing what it found: ${summary}.`
          : stop.kind === 'limit' ? `Scan stopped at its entry limit. Showing ${summary}.`
          : `Scan finished: ${summary}.`,
      });
      void this.groupProblems(report);
      // Bring the findings into view, unless the person scrolled somewhere during the scan or
      // cancelled it: then the view stays, with the button that was pressed ready to scan again
      // and the banner below it saying the scan was cancelled. In a low window the map itself
      // starts the view, unless the banner above it says the scan stopped at its limit.
      if (window.scrollY === scrollAtStart && stop.kind !== 'cancelled') {
        this.revealSoon(window.innerHeight < LOW_WINDOW && stop.kind === 'complete' ? '.map-section' : '.totals-section');
        // The keyboard follows the findings, rather than staying on a button scrolled out of sight.
        this.focusSoon('#map-title', true);
      }
    } catch (e) {
      const message = failureText(e);
      this.update({ scan: { ...this.state.scan, phase: 'failed', error: message }, announcement: `Scan failed: ${message}` });
    } finally {
      this.stopCancelling();
      if (this.ticker) clearInterval(this.ticker);
      this.ticker = null;
      unlisten?.();
    }
  }

  /** Long lists of problems are grouped by reason a step at a time after the results are drawn. */
  private async groupProblems(report: ScanReport): Promise<void> {
    const pause = () => new Promise<void>((done) => setTimeout(done, 0));
    for (const list of [report.skipped, report.errors]) {
      if (knownGroups(list)) continue;
      await groupInSteps(list, pause);
      this.update({ problemsGrouped: this.state.problemsGrouped + 1 });
    }
  }

  cancelScan(): void {
    const client = this.client;
    if (!client || this.state.scan.phase !== 'running') return;
    this.update({ scan: { ...this.state.scan, phase: 'cancelling' }, announcement: 'Cancelling the scan.' });
    client.cancelScan().catch((e) => {
      this.stopCancelling();
      this.update({ scan: { ...this.state.scan, phase: 'running', error: failureText(e) } });
    });
    // A scan clears the cancel request when it starts, so one that arrives while the
    // scan is still starting is lost; asking again until the scan answers is harmless.
    this.stopCancelling();
    this.cancelRepeat = setInterval(() => {
      if (this.state.scan.phase === 'cancelling') client.cancelScan().catch(() => undefined);
      else this.stopCancelling();
    }, CANCEL_REPEAT_MS);
  }

  private stopCancelling(): void {
    if (this.cancelRepeat !== null) clearInterval(this.cancelRepeat);
    this.cancelRepeat = null;
  }

  setOption(field: 'maxEntries' | 'maxDepth', value: string): void {
    this.update({ options: { ...this.state.options, [field]: value, error: null } });
  }

  // ---- settings -------------------------------------------------------------

  openFullDiskAccess(): void {
    if (!this.client || this.state.fda.pending) return;
    this.update({ fda: { pending: true, message: null, failed: false } });
    this.client.openFullDiskAccessSettings().then(
      () => this.update({ fda: { pending: false, failed: false,
        message: 'System Settings is showing Full Disk Access. Switch on Vardlune Lite there, then scan again.' } }),
      (e) => this.update({ fda: { pending: false, failed: true, message: failureText(e) } }),
    );
  }

  // ---- looking and picking --------------------------------------------------

  toggle(item: Candidate): void {
    const refused = this.state.refusals[item.path];
    if (refused && !isSelected(this.state.selection, item.path)) {
      const reason = `The application refused to move it: ${refused}`;
      this.update({ selectionNote: reason, announcement: reason });
      return;
    }
    const change = toggleCandidate(this.state.selection, item, homeOf(this.state));
    this.update({
      selection: change.selection,
      selectionNote: change.accepted ? null : change.reason,
      announcement: change.accepted
        ? `${change.selection.length} of 3 picked.`
        : change.reason,
    });
  }

  inspect(path: string | null): void {
    if (this.holdInspected) {
      // Focus moved into the map by a zoom, not by the person: the details stay on the folder.
      this.holdInspected = false;
      return;
    }
    if (this.state.inspected !== path) this.update({ inspected: path });
  }

  filterKind(kind: BucketKind | null): void {
    const next = this.state.kindFilter === kind ? null : kind;
    this.update({ kindFilter: next, past: this.pastWithCurrent(), announcement: next ? `Showing only ${kindTitle(next)}.` : 'Showing every kind.' });
    // The legend's buttons change under the keyboard: it stays on the legend rather than falling to the page.
    this.focusSoon(next ? '.legend .show-all' : '.legend .legend-item');
  }

  /** The views so far with the one shown now, for Back; a long walk keeps its last 50 steps. */
  private pastWithCurrent(): MapView[] {
    const now: MapView = { zoom: this.state.zoom, kindFilter: this.state.kindFilter };
    return [...this.state.past, now].slice(-50);
  }

  back(): void {
    const past = this.state.past;
    const view = past[past.length - 1];
    if (!view) return;
    this.showView(view.zoom, view.kindFilter, past.slice(0, -1));
  }

  zoom(path: string | null): void {
    const report = this.state.report;
    if (path !== null && (!report || !canZoom(report, homeOf(this.state), path))) return;
    if (path === this.state.zoom) return;
    this.showView(path, this.state.kindFilter, this.pastWithCurrent());
  }

  private showView(path: string | null, kindFilter: BucketKind | null, past: MapView[]): void {
    const back = this.state.zoom;
    const up = back !== null && (path === null || isWithin(path, back));
    this.update({ zoom: path, kindFilter, past, listAll: false, inspected: up ? back : path,
      announcement: path ? `Showing what is inside ${lastComponent(path)}.` : kindFilter ? `Showing only ${kindTitle(kindFilter)}.` : 'Showing your whole home folder.' });
    // The keyboard stays in the map: on the first tile inside, or on the tile of the folder it came back from.
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const box = this.root.querySelector('#treemap-box');
      const from = up && back ? box?.querySelectorAll<HTMLElement>('button.tile') : null;
      const target = from ? Array.from(from).find((t) => {
        const id = t.getAttribute('data-path') ?? '';
        return id !== '' && back !== null && isWithin(id, back);
      }) : null;
      const next = target ?? box?.querySelector<HTMLElement>('button.tile[tabindex="0"]');
      if (!next || next === document.activeElement) return;
      this.holdInspected = !target;
      next.focus();
      this.holdInspected = false;
    }));
  }

  toggleDetails(path: string): void {
    const open = this.state.expanded.includes(path);
    this.update({
      expanded: open ? this.state.expanded.filter((p) => p !== path) : [...this.state.expanded, path],
      inspected: path,
    });
  }

  toggleProblems(key: string, open: boolean): void {
    const openProblems = { ...this.state.openProblems };
    if (open === key in openProblems) return;
    if (open) openProblems[key] = PROBLEM_ROWS;
    else delete openProblems[key];
    this.updateProblems({ openProblems });
  }

  showAllProblems(key: string, total: number): void {
    if (this.state.openProblems[key] === undefined) return;
    this.updateProblems({ openProblems: { ...this.state.openProblems, [key]: total } });
  }

  setTab(tab: 'dirs' | 'files'): void {
    this.update({ tab });
  }

  showWholeList(): void {
    this.update({ listAll: true });
  }

  sort(table: 'dirs' | 'files' | 'list', key: SortKey): void {
    if (table === 'list') this.update({ sortList: nextSort(this.state.sortList, key) });
    else if (table === 'dirs') this.update({ sortDirs: nextSort(this.state.sortDirs, key) });
    else this.update({ sortFiles: nextSort(this.state.sortFiles, key) });
  }

  // ---- moving to the Trash --------------------------------------------------

  reviewSelection(): void {
    if (this.state.selection.length === 0 || this.state.dialog || showsPrevious(this.state)) return;
    this.dialogOpenedAt = performance.now();
    this.returnFocusTo = document.activeElement as HTMLElement | null;
    this.update({ dialog: { stage: 'confirm', items: [...this.state.selection] } });
    this.focusSoon('[data-autofocus]');
  }

  confirmMove(): void {
    const dialog = this.state.dialog;
    const client = this.client;
    if (!client || !dialog || dialog.stage !== 'confirm') return;
    const items = dialog.items;
    this.update({ dialog: { stage: 'moving', items }, announcement: 'Moving to the Trash.' });
    client.moveToTrash(items.map((i) => i.path)).then(
      (results) => {
        const outcomes = items.map((item) => {
          const r = results.find((x) => x.path === item.path);
          return { item, ok: r?.ok === true, error: r?.ok ? null : (r?.error ?? 'no answer for this item') };
        });
        // An item the application found missing is no longer on disk: it leaves the lists as a moved one does.
        const missing = outcomes.filter((o) => !o.ok && isGoneReason(o.error));
        const report = this.state.report;
        const leaving = results.map((r) => (missing.some((o) => o.item.path === r.path) ? { ...r, ok: true } : r));
        const merged = report ? applyTrashResults(report, items, leaving) : null;
        const refusals = { ...this.state.refusals };
        for (const o of outcomes) if (!o.ok && o.error && !missing.includes(o)) refusals[o.item.path] = o.error;
        const movedItems = outcomes.filter((o) => o.ok).map((o) => o.item);
        const gone = { ...this.state.gone };
        for (const o of outcomes) {
          if (o.ok || missing.includes(o)) gone[o.item.path] = { label: o.item.label, bytes: o.item.bytes, moved: o.ok, reason: o.error };
        }
        const history = recordMoves(this.state.history, movedItems.filter((i) => i.nature === 'folder').map((i) => i.path), Date.now());
        if (history !== this.state.history) saveHistory(storage(), history);
        const movedBytes = movedItems.reduce((s, i) => s + i.bytes, 0);
        const failed = outcomes.length - movedItems.length;
        this.update({
          report: merged ? merged.report : report,
          selection: [],
          selectionNote: null,
          refusals,
          gone,
          history,
          moved: { count: this.state.moved.count + movedItems.length, bytes: this.state.moved.bytes + movedBytes },
          dialog: { stage: 'done', items, outcomes },
          announcement: `${formatCountOf(movedItems.length, 'item')} moved to the Trash${failed ? `, ${failed} not moved` : ''}.`,
        });
        this.focusSoon('[data-autofocus]');
      },
      (e) => {
        const error = failureText(e);
        this.update({ dialog: { stage: 'failed', items, error }, announcement: `Nothing was moved: ${error}` });
        this.focusSoon('[data-autofocus]');
      },
    );
  }

  dismissDialog(): void {
    // The second click of a double-click on "Review and move" lands on the scrim.
    if (performance.now() - this.dialogOpenedAt < 500) return;
    this.closeDialog();
  }

  closeDialog(): void {
    const dialog = this.state.dialog;
    if (!dialog || dialog.stage === 'moving') return;
    this.update({ dialog: null });
    const back = this.returnFocusTo;
    requestAnimationFrame(() => {
      // After a move, the total of what moved; else where the person was, if it is still there to take the keyboard.
      const moved = dialog.stage === 'done' ? this.root.querySelector<HTMLElement>('#moved-total') : null;
      const usable = (e: HTMLElement | null) => e !== null && e.isConnected && !(e as HTMLButtonElement).disabled;
      const target = moved ?? (usable(back) ? back : this.root.querySelector<HTMLElement>('#tray-review:not([disabled])') ?? this.root.querySelector<HTMLElement>('#main'));
      target?.focus();
    });
  }

  private revealSoon(selector: string): void {
    const smooth = !window.matchMedia('(prefers-reduced-motion: reduce)').matches;
    requestAnimationFrame(() => requestAnimationFrame(() =>
      this.root.querySelector(selector)?.scrollIntoView({ block: 'start', behavior: smooth ? 'smooth' : 'auto' })));
  }

  private focusSoon(selector: string, preventScroll = false): void {
    requestAnimationFrame(() => requestAnimationFrame(() => this.root.querySelector<HTMLElement>(selector)?.focus({ preventScroll })));
  }
}

/** A refusal that says the item is not there any more (no such file, or a folder on the way is a file now). */
export function isGoneReason(error: string | null): boolean {
  return error !== null && error.startsWith(PATH_UNAVAILABLE_PREFIX) && /\(os error (2|20)\)$/.test(error);
}

function kindTitle(kind: BucketKind): string {
  return KINDS[kind].title;
}

/** The depth "Scan deeper" asks for: twice the last, at least ten levels more. */
export function deeperThan(depth: number): number {
  return Math.max(depth * 2, depth + 10);
}

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}
