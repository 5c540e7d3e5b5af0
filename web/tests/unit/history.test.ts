import { describe, expect, test } from 'vitest';
import { changeWords, formatAgo, growthOf, HISTORY_KEY, HISTORY_LENGTH, loadHistory, recordMoves, recordScan } from '../../src/history';
import { HOME, recordedReport } from '../../src/standin/recorded';

const derived = `${HOME}/Library/Developer/Xcode/DerivedData`;
const at = (i: number) => recordedReport.scannedAtEpochMs + i * 3600_000;
const scanAt = (i: number, bytes: number) => ({
  ...recordedReport, scannedAtEpochMs: at(i),
  topDirs: recordedReport.topDirs.map((d) => (d.path === derived ? { ...d, bytes } : d)),
});

describe('the sizes remembered per rebuilt folder', () => {
  test('a complete scan adds the rebuilt folders only; one that stopped early adds nothing; the same scan counts once', () => {
    const once = recordScan({}, recordedReport, HOME, true);
    expect(once[derived]).toEqual([{ at: recordedReport.scannedAtEpochMs, bytes: 12.6e9 }]);
    expect(once[`${HOME}/Downloads`], 'personal folders are not watched').toBeUndefined();
    expect(once[`${HOME}/code/atlas/node_modules`]).toHaveLength(1);
    expect(recordScan(once, scanAt(1, 13e9), HOME, false)).toBe(once);
    expect(recordScan(once, recordedReport, HOME, true)[derived]).toHaveLength(1);
  });

  test('keeps the last scans only, oldest first, and reports growth between the last two', () => {
    let history = {};
    for (let i = 0; i < HISTORY_LENGTH + 3; i += 1) history = recordScan(history, scanAt(i, 1e9 + i * 1e8), HOME, true);
    const list = (history as Record<string, { at: number }[]>)[derived];
    expect(list).toHaveLength(HISTORY_LENGTH);
    expect(list[0].at).toBe(at(3));
    expect(growthOf(history, derived)).toEqual({ bytes: 1e8, since: at(HISTORY_LENGTH + 1), afterMove: false });
  });

  test('a move is remembered as the folder emptied then, and what the next scan finds is said as grown back since the move', () => {
    const day = 24 * 3600_000;
    const before = recordScan(recordScan({}, scanAt(0, 1.5e9), HOME, true), scanAt(24, 1.6e9), HOME, true);
    const movedAt = at(24) + 3600_000;
    const moved = recordMoves(before, [derived], movedAt);
    expect(moved[derived].map((r) => r.bytes)).toEqual([1.5e9, 1.6e9, 0]);
    expect(moved[derived][2].moved).toBe(true);
    expect(changeWords(moved, derived), 'nothing to say until a scan after the move').toBeNull();
    const refilled = recordScan(moved, { ...scanAt(0, 0.944e9), scannedAtEpochMs: movedAt + 2 * day }, HOME, true);
    expect(growthOf(refilled, derived)).toEqual({ bytes: 0.944e9, since: movedAt, afterMove: true });
    const on = new Date(movedAt).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
    expect(changeWords(refilled, derived)).toEqual({ text: `Back to 944 MB, 2 days after you moved it on ${on}`, grew: true });
    const empty = recordScan(moved, { ...scanAt(0, 0.5e6), scannedAtEpochMs: movedAt + day }, HOME, true);
    expect(changeWords(empty, derived)).toEqual({ text: `Not grown back since you moved it on ${on}`, grew: false });
    // The move survives a reload of the stored history.
    const stored = new Map<string, string>();
    const storage = { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v) };
    storage.setItem(HISTORY_KEY, JSON.stringify(refilled));
    expect(loadHistory(storage)[derived].filter((r) => r.moved)).toHaveLength(1);
  });

  test('the words name the scan they compare with', () => {
    const on = new Date(at(0)).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
    const grew = recordScan(recordScan({}, scanAt(0, 5e9), HOME, true), scanAt(1, 7.1e9), HOME, true);
    expect(changeWords(grew, derived)?.text).toBe(`+2.1 GB since the scan on ${on}`);
    const same = recordScan(recordScan({}, scanAt(0, 5e9), HOME, true), scanAt(1, 5e9), HOME, true);
    expect(changeWords(same, derived)?.text).toBe(`Not grown since the scan on ${on}`);
    const shrank = recordScan(recordScan({}, scanAt(0, 5e9), HOME, true), scanAt(1, 4e9), HOME, true);
    expect(changeWords(shrank, derived)?.text).toBe(`1 GB smaller than at the scan on ${on}`);
  });

  test('a folder that shrank, or grew by less than a megabyte, shows no growth', () => {
    const shrank = recordScan(recordScan({}, scanAt(0, 5e9), HOME, true), scanAt(1, 4e9), HOME, true);
    expect(growthOf(shrank, derived)).toBeNull();
    const crept = recordScan(recordScan({}, scanAt(0, 5e9), HOME, true), scanAt(1, 5e9 + 999_999), HOME, true);
    expect(growthOf(crept, derived)).toBeNull();
  });

  test('unreadable or malformed storage gives an empty history', () => {
    const storage = (text: string | null) => ({ getItem: (key: string) => (key === HISTORY_KEY ? text : null) });
    expect(loadHistory(storage('not json'))).toEqual({});
    expect(loadHistory(storage('[1,2]'))).toEqual({});
    expect(loadHistory(storage(null))).toEqual({});
    expect(loadHistory(null)).toEqual({});
    expect(loadHistory(storage(JSON.stringify({ a: [{ at: 1, bytes: 2 }, { at: 'x' }], b: 3 })))).toEqual({ a: [{ at: 1, bytes: 2 }] });
  });
});

test.each([
  [30_000, 'just now'], [60_000, '1 minute ago'], [45 * 60_000, '45 minutes ago'], [3 * 3600_000, '3 hours ago'],
  [47 * 3600_000, '47 hours ago'], [3 * 86400_000, '3 days ago'],
])('formatAgo(%d ms earlier) → %s', (ms, text) => {
  expect(formatAgo(1e12 - ms, 1e12)).toBe(text);
});
