import type { Candidate } from './selection';
import type { SortKey } from './sorting';
import type { BucketKind } from './buckets';

/**
 * The actions views may call; each changes state and schedules one render.
 * Kept apart from the App that implements them, so views never import it.
 */
export interface Actions {
  startScan(): void;
  /** The scan button: starts a scan, or cancels the one running, whichever fits the state at the moment of the click. */
  scanOrCancel(): void;
  /** Scans again with a deeper folder limit than the last scan used. */
  scanDeeper(): void;
  cancelScan(): void;
  openFullDiskAccess(): void;
  setOption(field: 'maxEntries' | 'maxDepth', value: string): void;
  toggle(item: Candidate): void;
  inspect(path: string | null): void;
  toggleDetails(path: string): void;
  setTab(tab: 'dirs' | 'files'): void;
  sort(table: 'dirs' | 'files' | 'list', key: SortKey): void;
  /** The list beside the map shows every row of the view. */
  showWholeList(): void;
  /** Shows only one kind in the map and the tables; null shows every kind. */
  filterKind(kind: BucketKind | null): void;
  /** Zooms the map into a listed folder; null returns to the whole home. */
  zoom(path: string | null): void;
  /** Returns the map to the view shown before this one. */
  back(): void;
  /** A problem group was opened or closed; an open group shows its first rows. */
  toggleProblems(key: string, open: boolean): void;
  /** Shows every row of a problem group, drawn a block at a time so the page never stalls. */
  showAllProblems(key: string, total: number): void;
  reviewSelection(): void;
  confirmMove(): void;
  closeDialog(): void;
  /** The scrim was clicked: closes the dialog unless it has only just opened. */
  dismissDialog(): void;
}
