import type { ScanEnvironment, ScanProgress, ScanReport } from './types';
import type { Candidate } from './selection';
import { DEFAULT_MAX_DEPTH } from './config';
import { DEFAULT_SORT, type SortState } from './sorting';
import type { BucketKind } from './buckets';
import type { SizeHistory } from './history';

export interface MapView {
  zoom: string | null;
  kindFilter: BucketKind | null;
}

export type Connection = 'waiting' | 'connected' | 'absent';
export type ScanPhase = 'idle' | 'running' | 'cancelling' | 'finished' | 'failed';

export interface MoveOutcome {
  item: Candidate;
  ok: boolean;
  error: string | null;
}

export type DialogState =
  | { stage: 'confirm' | 'moving'; items: Candidate[] }
  | { stage: 'done'; items: Candidate[]; outcomes: MoveOutcome[] }
  | { stage: 'failed'; items: Candidate[]; error: string };

export interface GoneItem {
  label: string;
  bytes: number;
  /** True when this page moved it; false when the application found it no longer there. */
  moved: boolean;
  reason: string | null;
}

/** Everything the page shows. Owned by App; views only read it. */
export interface AppState {
  connection: Connection;
  env: ScanEnvironment | null;
  envError: string | null;
  fda: { pending: boolean; message: string | null; failed: boolean };
  scan: { phase: ScanPhase; progress: ScanProgress | null; startedAt: number; now: number; error: string | null };
  options: { maxEntries: string; maxDepth: string; error: string | null };
  report: ScanReport | null;
  selection: Candidate[];
  selectionNote: string | null;
  /** The tile or row the details show: an item's path, '' for the rest, "merged:<kind>" for a merged tile. */
  inspected: string | null;
  /** The listed folder the map is zoomed into; null shows the whole home. */
  zoom: string | null;
  /** Only this kind in the map and the tables; null shows every kind. */
  kindFilter: BucketKind | null;
  /** The map's views before this one, oldest first: what Back returns to. */
  past: MapView[];
  /** The folder depth the shown report was counted to. */
  reportDepth: number;
  /** Sizes of rebuilt folders at the last scans, from this browser's storage. */
  history: SizeHistory;
  /** Paths whose details row is open in the tables. */
  expanded: string[];
  dialog: DialogState | null;
  /** The application's reason for each path it refused in this session. */
  refusals: Record<string, string>;
  /** Items that left the lists after a move: moved to the Trash, or found already gone. */
  gone: Record<string, GoneItem>;
  /** Problem groups that are open, by list and reason, with how many rows they show. */
  openProblems: Record<string, number>;
  /** Counts the long problem lists grouped so far, so that their section is drawn again when one is ready. */
  problemsGrouped: number;
  /** Moved in this session, across scans: the totals do not reset on a new scan. */
  moved: { count: number; bytes: number };
  tab: 'dirs' | 'files';
  sortDirs: SortState;
  sortFiles: SortState;
  /** The order of the list of what the map shows, and whether it shows every row. */
  sortList: SortState;
  listAll: boolean;
  treemapSize: { width: number; height: number };
  announcement: string;
}

export function initialState(): AppState {
  return {
    connection: 'waiting',
    env: null,
    envError: null,
    fda: { pending: false, message: null, failed: false },
    scan: { phase: 'idle', progress: null, startedAt: 0, now: 0, error: null },
    options: { maxEntries: '', maxDepth: '', error: null },
    report: null,
    selection: [],
    selectionNote: null,
    inspected: null,
    zoom: null,
    kindFilter: null,
    past: [],
    reportDepth: DEFAULT_MAX_DEPTH,
    history: {},
    expanded: [],
    dialog: null,
    refusals: {},
    gone: {},
    openProblems: {},
    problemsGrouped: 0,
    moved: { count: 0, bytes: 0 },
    tab: 'dirs',
    sortDirs: DEFAULT_SORT,
    sortFiles: DEFAULT_SORT,
    sortList: DEFAULT_SORT,
    listAll: false,
    treemapSize: { width: 0, height: 0 },
    announcement: '',
  };
}

/** The home folder the page reasons about: the application's word first, then the scanned location. */
export function homeOf(state: AppState): string {
  return state.env?.homePath ?? state.report?.roots[0]?.path ?? '';
}

/** Parses an options field: '' means the application's default; otherwise a whole number ≥ 0. */
export function parseLimit(text: string): number | null | 'invalid' {
  const t = text.trim();
  if (t === '') return null;
  if (!/^\d{1,15}$/.test(t)) return 'invalid';
  return Number(t);
}

/** Whether the report shown is the previous one while a new scan runs. */
export function showsPrevious(state: AppState): boolean {
  return state.report !== null && (state.scan.phase === 'running' || state.scan.phase === 'cancelling');
}
