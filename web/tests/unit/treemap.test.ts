import { describe, expect, test } from 'vitest';
import {
  canZoom, folderEntries, layoutTreemap, mapTiles, MIN_DRAWN_SIDE, MIN_TILE_SIDE, neighbour, tileName, treeNode, unlistedBytes, zoomTrail,
} from '../../src/treemap';
import { recordedReport, recordedReportWithTree, HOME } from '../../src/standin/recorded';
import type { ScanReport, SizeNode } from '../../src/types';

describe('layoutTreemap', () => {
  const W = 800;
  const H = 400;
  const tiles = layoutTreemap(recordedReport, HOME, W, H);

  test('one tile per non-empty bucket plus one for what the list leaves out, largest first', () => {
    expect(tiles).toHaveLength(recordedReport.topDirs.length + 1);
    expect(tiles.filter((t) => t.rest)).toHaveLength(1);
    const sizes = tiles.map((t) => t.item.bytes);
    expect(sizes).toEqual([...sizes].sort((a, b) => b - a));
  });

  test('tiles stay inside the box and do not overlap', () => {
    for (const t of tiles) {
      expect(t.x >= 0 && t.y >= 0 && t.x + t.width <= W && t.y + t.height <= H, t.item.label).toBe(true);
    }
    for (let i = 0; i < tiles.length; i += 1) {
      for (let j = i + 1; j < tiles.length; j += 1) {
        const a = tiles[i];
        const b = tiles[j];
        const overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        expect(overlap, `${a.item.label} / ${b.item.label}`).toBe(false);
      }
    }
  });

  test('areas follow bytes', () => {
    const area = (label: string) => {
      const t = tiles.find((x) => x.item.label === label);
      return t ? t.width * t.height : 0;
    };
    const ratio = area('Movies') / area('Downloads');
    expect(ratio).toBeGreaterThan((18.2 / 9.8) * 0.85);
    expect(ratio).toBeLessThan((18.2 / 9.8) * 1.15);
  });

  test('the rest tile holds exactly the unlisted bytes; an empty or zero-size report gives no tiles', () => {
    expect(tiles.find((t) => t.rest)?.item.bytes).toBe(unlistedBytes(recordedReport));
    const empty: ScanReport = { ...recordedReport, totalBytes: 0, topDirs: [] };
    expect(layoutTreemap(empty, HOME, W, H)).toEqual([]);
    expect(layoutTreemap(recordedReport, HOME, 0, H)).toEqual([]);
    const zeroBucket: ScanReport = { ...recordedReport, totalBytes: 0, topDirs: [{ label: 'e', path: `${HOME}/e`, bytes: 0, files: 3 }] };
    expect(layoutTreemap(zeroBucket, HOME, W, H)).toEqual([]);
  });
});

describe('merging tiles too thin to draw', () => {
  test('with a minimum side, thin tiles of a kind become one "N smaller items" tile holding their items', () => {
    const merged = layoutTreemap(recordedReport, HOME, 400, 200, MIN_TILE_SIDE);
    const groups = merged.filter((t) => t.merged);
    expect(groups.length).toBeGreaterThan(0);
    for (const g of groups) {
      expect(g.item.label).toBe(`${g.merged?.length} smaller items`);
      expect(g.item.bytes).toBe(g.merged?.reduce((s, i) => s + i.bytes, 0));
    }
    const drawn = merged.flatMap((t) => (t.merged ? t.merged : t.rest ? [] : [t.item]));
    expect(drawn.map((i) => i.path).sort()).toEqual(recordedReport.topDirs.map((d) => d.path).sort());
  });

  // A long tail: fifty buckets from 40 GB down to a few MB, as a real home gives.
  const tail: ScanReport = {
    ...recordedReport,
    topDirs: Array.from({ length: 50 }, (_, i) => ({
      label: `b${i}`, path: `${HOME}/${['Library/Caches/app', 'code/p/node_modules', 'Documents/d', '.cache/t'][i % 4]}${i}`,
      bytes: Math.round(4e10 / (i + 1) ** 2), files: 1,
    })),
  };
  tail.totalBytes = tail.topDirs.reduce((s, d) => s + d.bytes, 0) * 1.1;

  test.each([[800, 340], [560, 300], [300, 150]])('at %d × %d no tile is drawn thinner than MIN_DRAWN_SIDE, and every byte is drawn', (w, h) => {
    for (const report of [recordedReport, tail]) {
      const tiles = layoutTreemap(report, HOME, w, h, MIN_TILE_SIDE);
      for (const t of tiles) expect(Math.min(t.width, t.height), `${t.name} ${t.width}×${t.height}`).toBeGreaterThanOrEqual(MIN_DRAWN_SIDE);
      const drawnBytes = tiles.reduce((s, t) => s + t.item.bytes, 0);
      expect(drawnBytes / report.totalBytes).toBeGreaterThan(0.999);
      // One folded tile per kind at most.
      const folds = tiles.filter((t) => t.merged).map((t) => t.kind);
      expect(new Set(folds).size).toBe(folds.length);
    }
  });
});

describe('the names on tiles', () => {
  test('an app folder named by its bundle identifier shows the app; other names stay', () => {
    expect(tileName(HOME, { label: 'com.spotify.client', path: `${HOME}/Library/Caches/com.spotify.client`, bytes: 1, files: 0 })).toBe('Spotify');
    expect(tileName(HOME, { label: 'com.tinyspeck.slackmacgap', path: `${HOME}/Library/Application Support/com.tinyspeck.slackmacgap`, bytes: 1, files: 0 }))
      .toBe('Slackmacgap');
    expect(tileName(HOME, { label: 'Google', path: `${HOME}/Library/Caches/Google`, bytes: 1, files: 0 })).toBe('Google');
    expect(tileName(HOME, { label: 'com.x.y', path: `${HOME}/Documents/com.x.y`, bytes: 1, files: 0 })).toBe('com.x.y');
  });
});

describe('down into any folder with the size tree', () => {
  const report = recordedReportWithTree;
  const tree = report.sizeTree as SizeNode;

  test('the fixture keeps the contract: a folder holds its children and its rest, largest first', () => {
    const check = (n: SizeNode): void => {
      if (n.kind !== 'dir') {
        expect(n.children).toEqual([]);
        return;
      }
      expect(n.bytes, n.path).toBe(n.children.reduce((s, c) => s + c.bytes, 0) + n.otherBytes);
      const sizes = n.children.map((c) => c.bytes);
      expect(sizes).toEqual([...sizes].sort((a, b) => b - a));
      n.children.forEach(check);
    };
    check(tree);
    expect(tree.bytes).toBe(report.totalBytes);
  });

  test('folders open three levels down, with a trail back; measured folders and files do not open', () => {
    const figures = `${HOME}/Documents/Thesis/chapters/figures`;
    expect(canZoom(report, HOME, figures)).toBe(true);
    expect(zoomTrail(report, HOME, figures)).toEqual(
      ['Documents', 'Documents/Thesis', 'Documents/Thesis/chapters', 'Documents/Thesis/chapters/figures'].map((r) => `${HOME}/${r}`));
    const entries = folderEntries(report, HOME, figures);
    expect(entries.map((e) => [e.name, e.nature])).toEqual([['render-a.tif', 'file'], ['render-b.tif', 'file'], ['plot-03.png', 'file']]);
    expect(canZoom(report, HOME, `${HOME}/Library/Developer/Xcode/DerivedData`)).toBe(false);
    expect(canZoom(report, HOME, `${HOME}/Documents/Thesis/dataset.parquet`)).toBe(false);
    expect(canZoom(report, HOME, HOME)).toBe(false);
    expect(treeNode(report, `${HOME}/Documents/Nope`)).toBeNull();
  });

  test('the rest of a folder is its own named tile with the count it stands for', () => {
    const documents = folderEntries(report, HOME, `${HOME}/Documents`);
    const rest = documents.find((e) => e.rest);
    expect(rest?.name).toBe('The rest of Documents');
    expect(rest?.item.bytes).toBe(treeNode(report, `${HOME}/Documents`)?.otherBytes);
    expect(documents.find((e) => e.name === 'Thesis')?.opens).toBe(true);
  });

  test('a report without a tree opens listed folders as before', () => {
    expect(canZoom(recordedReport, HOME, `${HOME}/Documents/Thesis`)).toBe(false);
    expect(canZoom(recordedReport, HOME, `${HOME}/Documents`)).toBe(true);
  });

  test('layouts are kept per report, view and size', () => {
    const a = mapTiles(report, HOME, null, null, 800, 340);
    expect(mapTiles(report, HOME, null, null, 800, 340)).toBe(a);
    expect(mapTiles(report, HOME, null, null, 801, 340)).not.toBe(a);
    expect(mapTiles({ ...report }, HOME, null, null, 800, 340)).not.toBe(a);
  });
});

describe('inside a folder', () => {
  test('its listed files and one tile for the rest of it; only folders with listed files open', () => {
    const downloads = `${HOME}/Downloads`;
    const entries = folderEntries(recordedReport, HOME, downloads);
    const files = entries.filter((e) => !e.rest).map((e) => e.item.label);
    expect(files).toEqual(['Xcode_15.4.xip', 'ubuntu-24.04-desktop-arm64.iso', 'Photos export.zip', 'setup.dmg']);
    const rest = entries.find((e) => e.rest);
    expect(rest?.item.label).toBe('The rest of Downloads');
    expect(rest?.item.bytes).toBe(Math.round(9.8e9) - Math.round(3.2e9) - Math.round(2.8e9) - Math.round(0.95e9) - Math.round(0.48e9));
    expect(canZoom(recordedReport, HOME, downloads)).toBe(true);
    expect(canZoom(recordedReport, HOME, `${HOME}/Library/Developer/Xcode/DerivedData`)).toBe(false);
    expect(canZoom(recordedReport, HOME, '')).toBe(false);
  });
});

describe('arrow keys follow the picture', () => {
  // A 2 × 2 grid with a wide tile below: 0 1 / 2 3 / 4 4.
  const box = (x: number, y: number, width: number, height: number) =>
    ({ item: { label: '', path: `${x},${y}`, bytes: 1, files: 0 }, name: '', kind: 'personal' as const, rest: false, nature: null, merged: null, opens: false, parent: '', x, y, width, height, depth: 0, header: 0 });
  const grid = [box(0, 0, 50, 50), box(52, 0, 50, 50), box(0, 52, 50, 50), box(52, 52, 50, 50), box(0, 104, 102, 30)];
  test.each([
    [0, 'right', 1], [0, 'down', 2], [1, 'left', 0], [3, 'up', 1], [2, 'right', 3], [3, 'down', 4], [4, 'up', 2],
    [0, 'left', -1], [0, 'up', -1], [4, 'down', -1], [1, 'right', -1],
  ] as const)('from %d going %s → %d', (from, direction, to) => {
    expect(neighbour(grid, from, direction)).toBe(to);
  });
});
