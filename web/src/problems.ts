import type { ScanError, ScanReport } from './types';

// The reasons the application gives, in skipped, for where a scan stopped early.
export const CANCELLED_REASON = 'scan cancelled by user';
export const ENTRY_LIMIT_PREFIX = 'entry limit reached (';
export const ENTRY_LIMIT_SUFFIX = ')';

/** Whether a skipped reason marks where an entry-limited scan stopped. */
export function isEntryLimitReason(reason: string): boolean {
  return reason.startsWith(ENTRY_LIMIT_PREFIX);
}

function entryLimitOf(reason: string): number | null {
  if (!isEntryLimitReason(reason) || !reason.endsWith(ENTRY_LIMIT_SUFFIX)) return null;
  const digits = reason.slice(ENTRY_LIMIT_PREFIX.length, reason.length - ENTRY_LIMIT_SUFFIX.length);
  return /^\d+$/.test(digits) ? Number(digits) : null;
}
const WALK_ERROR_PREFIX = 'IO error for operation on ';

export type ScanStop =
  | { kind: 'complete' }
  | { kind: 'cancelled' }
  | { kind: 'limit'; maxEntries: number };

/** How the scan ended, from the cancelled flag and the stop notices in skipped. */
export function scanStop(report: ScanReport): ScanStop {
  if (report.cancelled || report.skipped.some((s) => s.reason === CANCELLED_REASON)) return { kind: 'cancelled' };
  for (const s of report.skipped) {
    const limit = entryLimitOf(s.reason);
    if (limit !== null) return { kind: 'limit', maxEntries: limit };
  }
  return { kind: 'complete' };
}

/**
 * The part of a reason that is shared by many paths. Walk errors name their path
 * ("IO error for operation on /x: Permission denied (os error 13)"), so they are
 * grouped by the system's text after it.
 */
export function reasonKey(problem: ScanError): string {
  const named = `${WALK_ERROR_PREFIX}${problem.path}: `;
  if (problem.reason.startsWith(named)) return problem.reason.slice(named.length);
  return problem.reason;
}

export interface ProblemGroup {
  reason: string;
  items: ScanError[];
}

/** Groups by reason, largest group first; equal groups keep the order they were first met. */
export function groupProblems(problems: readonly ScanError[]): ProblemGroup[] {
  const groups = new Map<string, ScanError[]>();
  for (const p of problems) {
    const key = reasonKey(p);
    const list = groups.get(key);
    if (list) list.push(p);
    else groups.set(key, [p]);
  }
  return [...groups.entries()]
    .map(([reason, items]) => ({ reason, items }))
    .sort((a, b) => b.items.length - a.items.length);
}
