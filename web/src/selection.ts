import { MAX_TRASH_ITEMS } from './config';
import { approvalWords, predictApproval, type ItemNature } from './approval';
import type { DiskItem } from './types';

/** A listed item the person may pick: a top file or a storage bucket. */
export interface Candidate extends DiskItem {
  nature: ItemNature;
}

export type SelectionChange =
  | { accepted: true; selection: Candidate[] }
  | { accepted: false; selection: Candidate[]; reason: string };

export const LIMIT_WORDS = `At most ${MAX_TRASH_ITEMS} items can be moved at a time. Move these first, or unpick one.`;

export function isSelected(selection: readonly Candidate[], path: string): boolean {
  return selection.some((c) => c.path === path);
}

/**
 * Picks or unpicks one item. Picking is refused, with the reason in plain words,
 * for items the application would refuse and beyond MAX_TRASH_ITEMS items;
 * unpicking always succeeds. The input list is never changed.
 */
export function toggleCandidate(selection: readonly Candidate[], item: Candidate, home: string): SelectionChange {
  if (isSelected(selection, item.path)) {
    return { accepted: true, selection: selection.filter((c) => c.path !== item.path) };
  }
  const prediction = predictApproval(home, item.path, item.nature);
  if (!prediction.approvable) return { accepted: false, selection: [...selection], reason: approvalWords(prediction) };
  if (selection.length >= MAX_TRASH_ITEMS) return { accepted: false, selection: [...selection], reason: LIMIT_WORDS };
  return { accepted: true, selection: [...selection, item] };
}

export function selectionBytes(selection: readonly Candidate[]): number {
  return selection.reduce((sum, c) => sum + c.bytes, 0);
}
