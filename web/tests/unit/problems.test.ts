import { describe, expect, test } from 'vitest';
import { groupProblems, reasonKey, scanStop } from '../../src/problems';
import { recordedReport } from '../../src/standin/recorded';

describe('scanStop', () => {
  test.each([
    ['complete', { cancelled: false, skipped: [{ path: '/a', reason: 'skipped by safe scan scope' }] }, { kind: 'complete' }],
    ['cancelled flag', { cancelled: true, skipped: [] }, { kind: 'cancelled' }],
    ['cancel notice', { cancelled: false, skipped: [{ path: '/h', reason: 'scan cancelled by user' }] }, { kind: 'cancelled' }],
    ['entry limit', { cancelled: false, skipped: [{ path: '/h', reason: 'entry limit reached (200000)' }] }, { kind: 'limit', maxEntries: 200000 }],
    ['look-alike reason', { cancelled: false, skipped: [{ path: '/h', reason: 'entry limit reached (lots)' }] }, { kind: 'complete' }],
  ])('%s', (_name, patch, expected) => {
    expect(scanStop({ ...recordedReport, ...patch })).toEqual(expected);
  });
});

describe('groupProblems', () => {
  test('walk errors group by the system text after their own path', () => {
    expect(reasonKey({ path: '/x y', reason: 'IO error for operation on /x y: Permission denied (os error 13)' }))
      .toBe('Permission denied (os error 13)');
    expect(reasonKey({ path: '/x', reason: 'IO error for operation on /other: Permission denied (os error 13)' }))
      .toBe('IO error for operation on /other: Permission denied (os error 13)');
    expect(reasonKey({ path: '/x', reason: 'Permission denied (os error 13)' })).toBe('Permission denied (os error 13)');
  });

  test('largest group first, equal groups in the order first met, items in their order', () => {
    const groups = groupProblems([
      { path: '/a', reason: 'could not measure skipped directory' },
      { path: '/b', reason: 'skipped by safe scan scope' },
      { path: '/c', reason: 'path does not exist' },
      { path: '/d', reason: 'skipped by safe scan scope' },
    ]);
    expect(groups.map((g) => [g.reason, g.items.map((i) => i.path)])).toEqual([
      ['skipped by safe scan scope', ['/b', '/d']],
      ['could not measure skipped directory', ['/a']],
      ['path does not exist', ['/c']],
    ]);
  });

  test('the recorded errors form two groups keeping every path', () => {
    const groups = groupProblems(recordedReport.errors);
    expect(groups.map((g) => [g.reason, g.items.length])).toEqual([
      ['Permission denied (os error 13)', 3],
      ['Operation not permitted (os error 1)', 1],
    ]);
  });
});
