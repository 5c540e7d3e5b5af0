import { describe, expect, test } from 'vitest';
import { LIMIT_WORDS, selectionBytes, toggleCandidate, type Candidate } from '../../src/selection';

const HOME = '/Users/ann';
const file = (rel: string, bytes = 100): Candidate => ({ label: rel, path: `${HOME}/${rel}`, bytes, files: 1, nature: 'file' });
const folder = (rel: string, bytes = 100): Candidate => ({ label: rel, path: `${HOME}/${rel}`, bytes, files: 0, nature: 'folder' });

describe('toggleCandidate', () => {
  test('picks up to three approvable items, then refuses the fourth with the limit', () => {
    let sel: Candidate[] = [];
    for (const c of [file('Downloads/a.dmg'), folder('.npm'), folder('Library/Caches/com.x')]) {
      const change = toggleCandidate(sel, c, HOME);
      expect(change.accepted, c.path).toBe(true);
      sel = change.selection;
    }
    const fourth = toggleCandidate(sel, file('Movies/b.mov'), HOME);
    expect(fourth).toEqual({ accepted: false, selection: sel, reason: LIMIT_WORDS });
    expect(selectionBytes(sel)).toBe(300);
  });

  test('unpicking always works, also at the limit, and frees a place', () => {
    const sel = [file('Downloads/a'), file('Downloads/b'), file('Downloads/c')];
    const change = toggleCandidate(sel, file('Downloads/b'), HOME);
    expect(change.accepted).toBe(true);
    expect(change.selection.map((c) => c.label)).toEqual(['Downloads/a', 'Downloads/c']);
    expect(toggleCandidate(change.selection, file('Desktop/d'), HOME).accepted).toBe(true);
  });

  test.each([
    [file('Documents/thesis.pdf'), /Desktop, Downloads and Movies/],
    [folder('Downloads'), /Whole personal folders/],
    [folder('code/app/node_modules'), /short list/],
    [folder('Library/Caches/com.apple.Safari'), /macOS/],
    [{ ...file('x'), path: '/etc/hosts' }, /outside your home folder/],
  ])('refuses %o with its reason, even when there is room', (item, reason) => {
    const change = toggleCandidate([], item, HOME);
    expect(change.accepted, item.path).toBe(false);
    if (!change.accepted) expect(change.reason, item.path).toMatch(reason);
    expect(change.selection, item.path).toEqual([]);
  });

  test('never changes the list it was given', () => {
    const sel = Object.freeze([file('Downloads/a')]) as readonly Candidate[];
    toggleCandidate(sel, file('Downloads/b'), HOME);
    toggleCandidate(sel, file('Downloads/a'), HOME);
    expect(sel).toHaveLength(1);
  });
});
