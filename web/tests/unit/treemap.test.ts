import { describe, expect, test } from 'vitest';
import { canZoom, folderEntries, layoutTreemap, MIN_TILE_SIDE, neighbour, unlistedBytes } from '../../src/treemap';
import { recordedReport, HOME } from '../../src/standin/recorded';
import type { ScanReport } from '../../src/types';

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
    // A thin tile left alone in its kind stays, drawn at its true size: there is nothing to merge it with.
    const thinByKind = new Map<string, number>();
    for (const t of merged.filter((x) => !x.merged && !x.rest && Math.min(x.width, x.height) < MIN_TILE_SIDE)) {
      thinByKind.set(t.kind, (thinByKind.get(t.kind) ?? 0) + 1);
    }
    for (const [kind, count] of thinByKind) expect(count, kind).toBe(1);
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
    expect(canZoom(recordedReport, downloads)).toBe(true);
    expect(canZoom(recordedReport, `${HOME}/Library/Developer/Xcode/DerivedData`)).toBe(false);
    expect(canZoom(recordedReport, '')).toBe(false);
  });
});

describe('arrow keys follow the picture', () => {
  // A 2 × 2 grid with a wide tile below: 0 1 / 2 3 / 4 4.
  const box = (x: number, y: number, width: number, height: number) =>
    ({ item: { label: '', path: `${x},${y}`, bytes: 1, files: 0 }, kind: 'personal' as const, rest: false, nature: null, merged: null, x, y, width, height });
  const grid = [box(0, 0, 50, 50), box(52, 0, 50, 50), box(0, 52, 50, 50), box(52, 52, 50, 50), box(0, 104, 102, 30)];
  test.each([
    [0, 'right', 1], [0, 'down', 2], [1, 'left', 0], [3, 'up', 1], [2, 'right', 3], [3, 'down', 4], [4, 'up', 2],
    [0, 'left', -1], [0, 'up', -1], [4, 'down', -1], [1, 'right', -1],
  ] as const)('from %d going %s → %d', (from, direction, to) => {
    expect(neighbour(grid, from, direction)).toBe(to);
  });
});
