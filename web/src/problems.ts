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
  const { path, reason } = problem;
  const end = WALK_ERROR_PREFIX.length + path.length;
  // Compared in place: a report can carry tens of thousands, and each built string costs.
  if (reason.startsWith(WALK_ERROR_PREFIX) && reason.startsWith(path, WALK_ERROR_PREFIX.length) && reason.startsWith(': ', end)) {
    return reason.slice(end + 2);
  }
  return reason;
}

export interface ProblemGroup {
  reason: string;
  items: ScanError[];
}

/** Groups by reason, largest group first; equal groups keep the order they were first met. */
export function groupProblems(problems: readonly ScanError[]): ProblemGroup[] {
  const groups = new Map<string, ScanError[]>();
  addToGroups(groups, problems, 0, problems.length);
  return settle(groups);
}

function addToGroups(groups: Map<string, ScanError[]>, problems: readonly ScanError[], from: number, to: number): void {
  for (let i = from; i < to; i += 1) {
    const p = problems[i];
    const key = reasonKey(p);
    const list = groups.get(key);
    if (list) list.push(p);
    else groups.set(key, [p]);
  }
}

function settle(groups: Map<string, ScanError[]>): ProblemGroup[] {
  return [...groups.entries()]
    .map(([reason, items]) => ({ reason, items }))
    .sort((a, b) => b.items.length - a.items.length);
}

/** Lists up to this long are grouped at once; longer ones a step at a time, so the page never stalls on them. */
export const GROUP_AT_ONCE = 4000;

const grouped = new WeakMap<readonly ScanError[], ProblemGroup[]>();

/** The groups of a list if they are known: a short list is grouped now, a long one only once groupInSteps finished. */
export function knownGroups(problems: readonly ScanError[]): ProblemGroup[] | null {
  let groups = grouped.get(problems);
  if (!groups && problems.length <= GROUP_AT_ONCE) {
    groups = groupProblems(problems);
    grouped.set(problems, groups);
  }
  return groups ?? null;
}

/** Groups a long list GROUP_AT_ONCE items at a time, yielding to the page between steps; resolves when knownGroups has them. */
export async function groupInSteps(problems: readonly ScanError[], pause: () => Promise<void>): Promise<void> {
  if (knownGroups(problems)) return;
  const groups = new Map<string, ScanError[]>();
  for (let from = 0; from < problems.length; from += GROUP_AT_ONCE) {
    addToGroups(groups, problems, from, Math.min(problems.length, from + GROUP_AT_ONCE));
    await pause();
  }
  grouped.set(problems, settle(groups));
}
