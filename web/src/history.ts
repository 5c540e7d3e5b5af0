import type { ScanReport } from './types';
import { explainBucket } from './buckets';
import { REBUILT_KINDS } from './space';

// What grew back: the page remembers, per folder that rebuilds itself, the size
// it had at the last scans. Kept in this browser's localStorage only; the
// application stays stateless and nothing is sent anywhere.

export interface SizeRecord {
  at: number;
  bytes: number;
}
export type SizeHistory = Record<string, SizeRecord[]>;

export const HISTORY_KEY = 'vardlune-lite.size-history.v1';
/** Scans remembered per folder; enough for a sparkline, small enough for localStorage. */
export const HISTORY_LENGTH = 12;
/** Folders remembered at most, the most recently seen kept. */
const HISTORY_FOLDERS = 400;

export function loadHistory(storage: Pick<Storage, 'getItem'> | null): SizeHistory {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(HISTORY_KEY) ?? '{}');
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
    const out: SizeHistory = {};
    for (const [path, list] of Object.entries(parsed as Record<string, unknown>)) {
      if (!Array.isArray(list)) continue;
      const records = list.filter((r): r is SizeRecord =>
        !!r && typeof r === 'object' && Number.isFinite((r as SizeRecord).at) && Number.isFinite((r as SizeRecord).bytes));
      if (records.length) out[path] = records;
    }
    return out;
  } catch {
    return {};
  }
}

export function saveHistory(storage: Pick<Storage, 'setItem'> | null, history: SizeHistory): void {
  try {
    storage?.setItem(HISTORY_KEY, JSON.stringify(history));
  } catch {
    // A full or disabled storage only costs the growth notes.
  }
}

/**
 * Adds one finished scan: the size of every listed folder that rebuilds itself.
 * A scan that stopped early is not a fair measure and is left out; the same scan
 * added twice counts once.
 */
export function recordScan(history: SizeHistory, report: ScanReport, home: string, complete: boolean): SizeHistory {
  if (!complete) return history;
  const at = report.scannedAtEpochMs;
  const next: SizeHistory = { ...history };
  for (const dir of report.topDirs) {
    if (!REBUILT_KINDS.includes(explainBucket(home, dir).kind)) continue;
    const list = (next[dir.path] ?? []).filter((r) => r.at !== at);
    list.push({ at, bytes: dir.bytes });
    list.sort((a, b) => a.at - b.at);
    next[dir.path] = list.slice(-HISTORY_LENGTH);
  }
  const paths = Object.keys(next);
  if (paths.length > HISTORY_FOLDERS) {
    const newest = (p: string) => next[p][next[p].length - 1]?.at ?? 0;
    for (const p of paths.sort((a, b) => newest(a) - newest(b)).slice(0, paths.length - HISTORY_FOLDERS)) delete next[p];
  }
  return next;
}

/** Growth is shown from this many bytes on; less is noise. */
const NOTABLE_GROWTH = 1_000_000;

/** How much a folder grew since the scan before the latest one, or null when it did not grow. */
export function growthOf(history: SizeHistory, path: string): { bytes: number; since: number } | null {
  const list = history[path];
  if (!list || list.length < 2) return null;
  const last = list[list.length - 1];
  const before = list[list.length - 2];
  const bytes = last.bytes - before.bytes;
  return bytes >= NOTABLE_GROWTH ? { bytes, since: before.at } : null;
}

/** "just now", "5 minutes ago", "3 hours ago", "3 days ago". */
export function formatAgo(thenMs: number, nowMs: number): string {
  const minutes = Math.floor(Math.max(0, nowMs - thenMs) / 60000);
  if (minutes < 1) return 'just now';
  const unit = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'} ago`;
  if (minutes < 60) return unit(minutes, 'minute');
  const hours = Math.floor(minutes / 60);
  if (hours < 48) return unit(hours, 'hour');
  return unit(Math.floor(hours / 24), 'day');
}
