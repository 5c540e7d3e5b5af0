import type { ScanReport } from './types';
import { explainBucket } from './buckets';
import { formatBytes } from './format';

// What grew back: the page remembers, per folder that rebuilds itself, the size
// it had at the last scans. Kept in this browser's localStorage only; the
// application stays stateless and nothing is sent anywhere.

export interface SizeRecord {
  at: number;
  bytes: number;
  /** Set on the record of a move to the Trash: the folder was emptied then, not measured by a scan. */
  moved?: boolean;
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
      const records = list
        .filter((r): r is SizeRecord =>
          !!r && typeof r === 'object' && Number.isFinite((r as SizeRecord).at) && Number.isFinite((r as SizeRecord).bytes))
        .map((r) => (r.moved === true ? { at: r.at, bytes: r.bytes, moved: true } : { at: r.at, bytes: r.bytes }));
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
    if (!explainBucket(home, dir).rebuilt) continue;
    const list = (next[dir.path] ?? []).filter((r) => r.at !== at || r.moved);
    list.push({ at, bytes: dir.bytes });
    next[dir.path] = ordered(list);
  }
  return trimmed(next);
}

function ordered(list: SizeRecord[]): SizeRecord[] {
  return list.sort((a, b) => a.at - b.at).slice(-HISTORY_LENGTH);
}

/**
 * Adds the moment folders went to the Trash: each is empty from then on, so
 * what the next scan finds is what grew back since the move.
 */
export function recordMoves(history: SizeHistory, folders: readonly string[], at: number): SizeHistory {
  if (folders.length === 0) return history;
  const next: SizeHistory = { ...history };
  for (const path of folders) next[path] = ordered([...(next[path] ?? []), { at, bytes: 0, moved: true }]);
  return trimmed(next);
}

function trimmed(next: SizeHistory): SizeHistory {
  const paths = Object.keys(next);
  if (paths.length > HISTORY_FOLDERS) {
    const newest = (p: string) => next[p][next[p].length - 1]?.at ?? 0;
    for (const p of paths.sort((a, b) => newest(a) - newest(b)).slice(0, paths.length - HISTORY_FOLDERS)) delete next[p];
  }
  return next;
}

/** Growth is shown from this many bytes on; less is noise. */
const NOTABLE_GROWTH = 1_000_000;

/** How much a folder grew since the record before the latest one, or null when it did not grow. */
export function growthOf(history: SizeHistory, path: string): { bytes: number; since: number; afterMove: boolean } | null {
  const change = changeOf(history, path);
  return change && change.bytes >= NOTABLE_GROWTH ? { bytes: change.bytes, since: change.since, afterMove: change.afterMove } : null;
}

/** The latest scan against the record before it: a scan, or the move that emptied the folder. */
export function changeOf(history: SizeHistory, path: string):
  { bytes: number; now: number; at: number; since: number; afterMove: boolean } | null {
  const list = history[path];
  if (!list || list.length < 2) return null;
  const last = list[list.length - 1];
  if (last.moved) return null;
  const before = list[list.length - 2];
  return { bytes: last.bytes - before.bytes, now: last.bytes, at: last.at, since: before.at, afterMove: before.moved === true };
}

/**
 * The change in words that name the baseline: "Back to 944 MB, 2 days after you
 * moved it", "+2.1 GB since the scan on Jun 7", "Not grown since the scan on Jun 7".
 */
export function changeWords(history: SizeHistory, path: string): { text: string; grew: boolean } | null {
  const change = changeOf(history, path);
  if (!change) return null;
  const on = formatDay(change.since);
  if (change.afterMove) {
    if (change.bytes < NOTABLE_GROWTH) return { text: `Not grown back since you moved it on ${on}`, grew: false };
    return { text: `Back to ${formatBytes(change.now)}, ${formatAfter(change.since, change.at)} after you moved it on ${on}`, grew: true };
  }
  if (change.bytes >= NOTABLE_GROWTH) return { text: `+${formatBytes(change.bytes)} since the scan on ${on}`, grew: true };
  if (change.bytes <= -NOTABLE_GROWTH) return { text: `${formatBytes(-change.bytes)} smaller than at the scan on ${on}`, grew: false };
  return { text: `Not grown since the scan on ${on}`, grew: false };
}

/** "Dec 16". */
export function formatDay(epochMs: number): string {
  return new Date(epochMs).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

/** "2 days", "5 hours", "10 minutes", "moments": how long after. */
export function formatAfter(thenMs: number, laterMs: number): string {
  const minutes = Math.floor(Math.max(0, laterMs - thenMs) / 60000);
  const unit = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;
  if (minutes < 1) return 'moments';
  if (minutes < 60) return unit(minutes, 'minute');
  const hours = Math.floor(minutes / 60);
  if (hours < 48) return unit(hours, 'hour');
  return unit(Math.floor(hours / 24), 'day');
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
