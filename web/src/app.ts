import { render } from 'lit-html';
import { VardluneClient, failureText, waitForInterface } from './client';
import { applyTrashResults } from './merge';
import { toggleCandidate, type Candidate } from './selection';
import { homeOf, initialState, parseLimit, showsPrevious, type AppState } from './state';
import { lastComponent } from './paths';
import { KINDS, type BucketKind } from './buckets';
import { nextSort, type SortKey } from './sorting';
import { formatBytes, formatCountOf } from './format';
import { scanStop } from './problems';
import { pageView } from './view/page';
import type { ScanOptions } from './types';
import type { Actions } from './actions';

import { DEFAULT_MAX_DEPTH } from './config';
import { loadHistory, recordScan, saveHistory } from './history';
import { canZoom } from './treemap';

/**
 * Owns the page state and talks to the application. Runs entirely on the page's
 * single thread; replies and progress events land here and re-render the page.
 */
export class App implements Actions {
  private state: AppState = initialState();
  private client: VardluneClient | null = null;
  private renderQueued = false;
  private ticker: ReturnType<typeof setInterval> | null = null;
  private resizeObserver: ResizeObserver | null = null;
  private observed: Element | null = null;
  private returnFocusTo: HTMLElement | null = null;
  private dialogOpenedAt = 0;
  private holdInspected = false;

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

  private update(patch: Partial<AppState>): void {
    this.state = { ...this.state, ...patch };
    if (this.renderQueued) return;
    this.renderQueued = true;
    requestAnimationFrame(() => {
      this.renderQueued = false;
      render(pageView(this.state, this), this.root);
      this.afterRender();
    });
  }

  private afterRender(): void {
    const box = this.root.querySelector('#treemap-box');
    if (box && box !== this.observed && typeof ResizeObserver !== 'undefined') {
      this.resizeObserver?.disconnect();
      this.resizeObserver = new ResizeObserver(() => this.measureTreemap());
      this.resizeObserver.observe(box);
      this.observed = box;
    }
    if (box) this.measureTreemap();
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
    const options: ScanOptions | undefined =
      maxEntries === null && maxDepth === null ? undefined : { maxEntries, maxDepth };
    void this.runScan(client, options, maxDepth ?? DEFAULT_MAX_DEPTH);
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
    this.ticker = setInterval(() => this.update({ scan: { ...this.state.scan, now: Date.now() } }), 500);
    let unlisten: (() => void) | null = null;
    try {
      // Listen first, so that no progress of this scan is missed.
      unlisten = await client.onScanProgress((progress) => {
        const phase = this.state.scan.phase;
        if (phase === 'running' || phase === 'cancelling') this.update({ scan: { ...this.state.scan, progress } });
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
      const zoom = this.state.zoom !== null && canZoom(report, this.state.zoom) ? this.state.zoom : null;
      this.update({
        report,
        reportDepth: depth,
        history,
        zoom,
        selection: [],
        selectionNote: null,
        inspected: null,
        expanded: [],
        refusals: {},
        scan: { ...this.state.scan, phase: 'finished', now: Date.now() },
        announcement:
          stop.kind === 'cancelled' ? `Scan cancelled. Showing what it found: ${summary}.`
          : stop.kind === 'limit' ? `Scan stopped at its entry limit. Showing ${summary}.`
          : `Scan finished: ${summary}.`,
      });
      // Bring the findings into view, unless the person scrolled somewhere during the scan.
      if (window.scrollY === scrollAtStart) this.revealSoon('.totals-section');
    } catch (e) {
      const message = failureText(e);
      this.update({ scan: { ...this.state.scan, phase: 'failed', error: message }, announcement: `Scan failed: ${message}` });
    } finally {
      if (this.ticker) clearInterval(this.ticker);
      this.ticker = null;
      unlisten?.();
    }
  }

  cancelScan(): void {
    if (!this.client || this.state.scan.phase !== 'running') return;
    this.update({ scan: { ...this.state.scan, phase: 'cancelling' }, announcement: 'Cancelling the scan.' });
    this.client.cancelScan().catch((e) => {
      this.update({ scan: { ...this.state.scan, phase: 'running', error: failureText(e) } });
    });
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
    this.update({ kindFilter: next, announcement: next ? `Showing only ${kindTitle(next)}.` : 'Showing every kind.' });
  }

  zoom(path: string | null): void {
    const report = this.state.report;
    if (path !== null && (!report || !canZoom(report, path))) return;
    const back = this.state.zoom;
    this.update({ zoom: path, inspected: path ?? back, announcement: path ? `Showing what is inside ${lastComponent(path)}.` : 'Showing your whole home folder.' });
    // The keyboard stays in the map: on the first tile inside, or on the folder's tile when going back.
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const box = this.root.querySelector('#treemap-box');
      const target = path === null && back ? box?.querySelector<HTMLElement>(`button.tile[data-path="${CSS.escape(back)}"]`) : null;
      const next = target ?? box?.querySelector<HTMLElement>('button.tile[tabindex="0"]');
      if (!next || next === document.activeElement) return;
      this.holdInspected = path !== null;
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

  setTab(tab: 'dirs' | 'files'): void {
    this.update({ tab });
  }

  sort(table: 'dirs' | 'files', key: SortKey): void {
    if (table === 'dirs') this.update({ sortDirs: nextSort(this.state.sortDirs, key) });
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
        const report = this.state.report;
        const merged = report ? applyTrashResults(report, items, results) : null;
        const outcomes = items.map((item) => {
          const r = results.find((x) => x.path === item.path);
          return { item, ok: r?.ok === true, error: r?.ok ? null : (r?.error ?? 'no answer for this item') };
        });
        const refusals = { ...this.state.refusals };
        for (const o of outcomes) if (!o.ok && o.error) refusals[o.item.path] = o.error;
        const movedItems = outcomes.filter((o) => o.ok).map((o) => o.item);
        const movedBytes = movedItems.reduce((s, i) => s + i.bytes, 0);
        const failed = outcomes.length - movedItems.length;
        this.update({
          report: merged ? merged.report : report,
          selection: [],
          selectionNote: null,
          refusals,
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
    if (!this.state.dialog || this.state.dialog.stage === 'moving') return;
    this.update({ dialog: null });
    const back = this.returnFocusTo;
    requestAnimationFrame(() => {
      const target = back && back.isConnected ? back : this.root.querySelector<HTMLElement>('#tray-review');
      target?.focus();
    });
  }

  private revealSoon(selector: string): void {
    const smooth = !window.matchMedia('(prefers-reduced-motion: reduce)').matches;
    requestAnimationFrame(() => requestAnimationFrame(() =>
      this.root.querySelector(selector)?.scrollIntoView({ block: 'start', behavior: smooth ? 'smooth' : 'auto' })));
  }

  private focusSoon(selector: string): void {
    requestAnimationFrame(() => requestAnimationFrame(() => this.root.querySelector<HTMLElement>(selector)?.focus()));
  }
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
