import { expect, test } from 'vitest';
import { DEFAULT_SORT, nextSort, sortItems } from '../../src/sorting';

const items = [
  { label: 'b10', path: '/b10', bytes: 5, files: 1 },
  { label: 'B2', path: '/B2', bytes: 9, files: 7 },
  { label: 'a', path: '/a', bytes: 5, files: 3 },
];

test.each([
  [DEFAULT_SORT, ['B2', 'b10', 'a']], // ties keep the report's order
  [{ key: 'bytes', direction: 'ascending' } as const, ['b10', 'a', 'B2']],
  [{ key: 'label', direction: 'ascending' } as const, ['a', 'B2', 'b10']], // case-blind, numbers by value
  [{ key: 'files', direction: 'descending' } as const, ['B2', 'a', 'b10']],
])('%o', (sort, labels) => {
  expect(sortItems(items, sort).map((i) => i.label)).toEqual(labels);
});

test('a column toggles its direction; a new column starts in its natural one', () => {
  expect(nextSort(DEFAULT_SORT, 'bytes')).toEqual({ key: 'bytes', direction: 'ascending' });
  expect(nextSort(DEFAULT_SORT, 'label')).toEqual({ key: 'label', direction: 'ascending' });
  expect(nextSort({ key: 'label', direction: 'ascending' }, 'files')).toEqual({ key: 'files', direction: 'descending' });
});
