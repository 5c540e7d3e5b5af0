import { describe, expect, test } from 'vitest';
import { applyTrashResults, withoutPath } from '../../src/merge';
import type { Candidate } from '../../src/selection';
import type { DiskItem, ScanReport, SizeNode, TrashResult } from '../../src/types';
import { layoutTreemap, treeNode } from '../../src/treemap';
import { recordedReportWithTree } from '../../src/standin/recorded';

const HOME = '/Users/ann';
const d = (rel: string, bytes: number, files: number): DiskItem => ({ label: rel.split('/').pop() ?? rel, path: `${HOME}/${rel}`, bytes, files });

function report(): ScanReport {
  return {
    scannedAtEpochMs: 1, durationMs: 1, cancelled: false,
    totalBytes: 10_000, totalFiles: 100, totalDirs: 20,
    roots: [{ label: 'Home folder', path: HOME, bytes: 10_000, files: 100, dirs: 20, accessible: true }],
    topDirs: [d('Downloads', 4000, 40), d('Library/Developer/Xcode/DerivedData', 3000, 0), d('.npm', 1500, 3), d('Documents', 1000, 50)],
    topFiles: [d('Downloads/big.dmg', 2500, 1), d('.npm/huge.log', 900, 1), d('Documents/a.pdf', 600, 1), d('Downloads/small.zip', 300, 1)],
    skipped: [], errors: [],
  };
}
const asFile = (i: DiskItem): Candidate => ({ ...i, nature: 'file' });
const asFolder = (i: DiskItem): Candidate => ({ ...i, nature: 'folder' });
const ok = (path: string): TrashResult => ({ path, ok: true, error: null });
const refused = (path: string, error: string): TrashResult => ({ path, ok: false, error });

describe('applyTrashResults', () => {
  test('a moved file leaves the file list, its bucket and every total', () => {
    const r = report();
    const big = asFile(r.topFiles[0]);
    const { report: after, moved } = applyTrashResults(r, [big], [ok(big.path)]);
    expect(moved).toEqual([big]);
    expect(after.topFiles.map((f) => f.label)).toEqual(['huge.log', 'a.pdf', 'small.zip']);
    expect(after.topDirs.find((x) => x.label === 'Downloads')).toMatchObject({ bytes: 1500, files: 39 });
    expect(after).toMatchObject({ totalBytes: 7500, totalFiles: 99 });
    expect(after.roots[0]).toMatchObject({ bytes: 7500, files: 99, dirs: 20 });
  });

  test('a moved folder leaves the bucket list with the files listed inside it, and the buckets are re-ranked', () => {
    const r = report();
    const npm = asFolder(r.topDirs[2]);
    const dd = asFolder(r.topDirs[1]);
    const { report: after } = applyTrashResults(r, [npm, dd], [ok(npm.path), ok(dd.path)]);
    expect(after.topDirs.map((x) => x.label)).toEqual(['Downloads', 'Documents']);
    expect(after.topFiles.map((f) => f.label)).toEqual(['big.dmg', 'a.pdf', 'small.zip']);
    expect(after).toMatchObject({ totalBytes: 5500, totalFiles: 97 });
  });

  test('refused items change nothing; the others still count', () => {
    const r = report();
    const items = [asFile(r.topFiles[0]), asFolder(r.topDirs[1]), asFile(r.topFiles[3])];
    const results = [ok(items[0].path), refused(items[1].path, 'path is not available: No such file or directory (os error 2)'), ok(items[2].path)];
    const { report: after, moved } = applyTrashResults(r, items, results);
    expect(moved.map((m) => m.label)).toEqual(['big.dmg', 'small.zip']);
    expect(after.topDirs.some((x) => x.label === 'DerivedData')).toBe(true);
    expect(after.totalBytes).toBe(10_000 - 2500 - 300);
    expect(after.topDirs.find((x) => x.label === 'Downloads')).toMatchObject({ bytes: 1200, files: 38 });
  });

  test('a bucket emptied by moves disappears from the picture, and the picture shrinks with the totals', () => {
    const r = report();
    r.topDirs.push(d('loose.bin', 200, 1));
    r.topFiles.push(d('loose.bin', 200, 1));
    const before = layoutTreemap(r, HOME, 400, 300);
    const { report: after } = applyTrashResults(r, [asFile(r.topFiles[4])], [ok(`${HOME}/loose.bin`)]);
    const tiles = layoutTreemap(after, HOME, 400, 300);
    expect(before.some((t) => t.item.label === 'loose.bin')).toBe(true);
    expect(tiles.some((t) => t.item.label === 'loose.bin')).toBe(false);
    expect(after.topDirs.some((x) => x.label === 'loose.bin')).toBe(false);
  });

  test('results for paths that were not sent, and totals that would go below zero, are handled safely', () => {
    const r = report();
    const huge = { ...asFile(r.topFiles[0]), bytes: 1e12 };
    const { report: after } = applyTrashResults(r, [huge], [ok(huge.path), ok(`${HOME}/Downloads/not-sent`)]);
    expect(after.totalBytes).toBe(0);
    expect(after.topFiles).toHaveLength(3);
  });

  test('the report passed in stays as it was', () => {
    const r = report();
    const copy = JSON.parse(JSON.stringify(r));
    applyTrashResults(r, [asFile(r.topFiles[0]), asFolder(r.topDirs[2])], [ok(r.topFiles[0].path), ok(r.topDirs[2].path)]);
    expect(r).toEqual(copy);
  });
});

describe('the size tree after a move', () => {
  test('the moved item leaves the tree and every folder above it shrinks by its size', () => {
    const report = recordedReportWithTree;
    const path = `${HOME}/Documents/Thesis/chapters/figures/render-a.tif`;
    const tree = withoutPath(report.sizeTree as SizeNode, path);
    expect(treeNode({ ...report, sizeTree: tree }, path)).toBeNull();
    for (const rel of ['Documents', 'Documents/Thesis', 'Documents/Thesis/chapters', 'Documents/Thesis/chapters/figures']) {
      const before = treeNode(report, `${HOME}/${rel}`) as SizeNode;
      expect(treeNode({ ...report, sizeTree: tree }, `${HOME}/${rel}`)?.bytes, rel).toBe(before.bytes - 0.9e9);
    }
    expect(tree.bytes).toBe((report.sizeTree as SizeNode).bytes - 0.9e9);
    expect(withoutPath(report.sizeTree as SizeNode, `${HOME}/Nope/x`)).toBe(report.sizeTree);
  });

  test('applyTrashResults takes a moved file off the tree as well as the lists', () => {
    const report = recordedReportWithTree;
    const path = `${HOME}/Downloads/setup.dmg`;
    const item = { ...(report.topFiles.find((f) => f.path === path) as DiskItem), nature: 'file' as const };
    const out = applyTrashResults(report, [item], [{ path, ok: true, error: null }]);
    expect(treeNode(out.report, path)).toBeNull();
    expect(out.report.sizeTree?.bytes).toBe(report.totalBytes - item.bytes);
  });
});
