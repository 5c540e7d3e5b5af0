import type { DiskItem } from './types';

export type SortKey = 'label' | 'bytes' | 'files';
export type SortDirection = 'ascending' | 'descending';

export interface SortState {
  key: SortKey;
  direction: SortDirection;
}

export const DEFAULT_SORT: SortState = { key: 'bytes', direction: 'descending' };

/** Next state when a column header is activated: a new column starts in its natural direction. */
export function nextSort(current: SortState, key: SortKey): SortState {
  if (current.key === key) return { key, direction: current.direction === 'ascending' ? 'descending' : 'ascending' };
  return { key, direction: key === 'label' ? 'ascending' : 'descending' };
}

const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

/** A sorted copy; ties fall back to the report's order, which is largest first. */
export function sortItems<T extends DiskItem>(items: readonly T[], sort: SortState): T[] {
  const sign = sort.direction === 'ascending' ? 1 : -1;
  return items
    .map((item, index) => ({ item, index }))
    .sort((a, b) => {
      const diff = sort.key === 'label' ? collator.compare(a.item.label, b.item.label) : a.item[sort.key] - b.item[sort.key];
      return diff !== 0 ? sign * diff : a.index - b.index;
    })
    .map((e) => e.item);
}
