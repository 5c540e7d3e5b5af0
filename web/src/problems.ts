import type { ScanError, ScanReport } from './types';

export const CANCELLED_REASON = 'scan cancelled by user';
const LIMIT_PATTERN = /^entry limit reached \((\d+)\)$/;
const WALK_ERROR_PREFIX = 'IO error for operation on ';

export type ScanStop =
  | { kind: 'complete' }
  | { kind: 'cancelled' }
  | { kind: 'limit'; maxEntries: number };

/** How the scan ended, from the cancelled flag and the stop notices in skipped. */
export function scanStop(report: ScanReport): ScanStop {
  if (report.cancelled || report.skipped.some((s) => s.reason === CANCELLED_REASON)) return { kind: 'cancelled' };
  for (const s of report.skipped) {
    const m = LIMIT_PATTERN.exec(s.reason);
    if (m) return { kind: 'limit', maxEntries: Number(m[1]) };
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
