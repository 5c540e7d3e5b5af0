import { hierarchy, treemap, treemapSquarify, type HierarchyRectangularNode } from 'd3-hierarchy';
import type { DiskItem, ScanReport } from './types';
import type { ItemNature } from './approval';
import { explainBucket, KIND_ORDER, type BucketKind } from './buckets';
import { isWithin, lastComponent } from './paths';

export interface Tile {
  /** The item, or for the "rest" and merged tiles a synthetic item with their bytes. */
  item: DiskItem;
  kind: BucketKind;
  /** True for the tile that stands for what the lists leave out. */
  rest: boolean;
  /** A listed folder or a listed file; the rest and merged tiles are neither. */
  nature: ItemNature | null;
  /** For a tile that stands for several items too small to draw: those items. */
  merged: DiskItem[] | null;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** What the map shows before it is laid out. */
export interface MapEntry {
  item: DiskItem;
  kind: BucketKind;
  rest: boolean;
  nature: ItemNature | null;
  merged: DiskItem[] | null;
}

/** Tiles whose shorter side would be below this are merged per kind, rather than drawn unreadably thin. */
export const MIN_TILE_SIDE = 12;

/** The id a tile carries in the page: the item's path, '' for the rest, "merged:<kind>" for merged tiles. */
export function tileId(t: { item: DiskItem; rest: boolean; merged: DiskItem[] | null; kind: BucketKind }): string {
  if (t.rest) return '';
  if (t.merged) return `merged:${t.kind}`;
  return t.item.path;
}

/** Bytes of the report that the listed buckets do not cover. */
export function unlistedBytes(report: ScanReport): number {
  const listed = report.topDirs.reduce((sum, d) => sum + d.bytes, 0);
  return Math.max(0, report.totalBytes - listed);
}

export const REST_LABEL = 'Everything else';

/** The whole home: one entry per listed bucket, plus what the list leaves out. */
export function homeEntries(report: ScanReport, home: string): MapEntry[] {
  const entries: MapEntry[] = report.topDirs
    .filter((item) => item.bytes > 0)
    .map((item) => ({ item, kind: explainBucket(home, item).kind, rest: false, nature: 'folder', merged: null }));
  const rest = unlistedBytes(report);
  if (rest > 0) {
    entries.push({ item: { label: REST_LABEL, path: '', bytes: rest, files: 0 }, kind: 'rest', rest: true, nature: null, merged: null });
  }
  return entries;
}

/** Listed files inside a listed folder, largest first. */
export function filesInside(report: ScanReport, folder: string): DiskItem[] {
  return report.topFiles.filter((f) => f.bytes > 0 && isWithin(folder, f.path));
}

/** Whether the map can zoom into this listed folder: the report lists at least one file inside it. */
export function canZoom(report: ScanReport, path: string): boolean {
  return path !== '' && report.topDirs.some((d) => d.path === path) && report.topFiles.some((f) => isWithin(path, f.path));
}

/**
 * Inside one listed folder: its files among the largest files, and one tile for
 * the rest of the folder. The folder's bytes are what the scan counted for it
 * as a bucket; files counted in a deeper bucket do not belong to it.
 */
export function folderEntries(report: ScanReport, home: string, folder: string): MapEntry[] {
  const bucket = report.topDirs.find((d) => d.path === folder);
  if (!bucket) return [];
  const kind = explainBucket(home, bucket).kind;
  const deeper = report.topDirs.filter((d) => d.path !== folder && isWithin(folder, d.path));
  const files = filesInside(report, folder).filter((f) => !deeper.some((d) => isWithin(d.path, f.path)));
  const entries: MapEntry[] = files.map((item) => ({ item, kind, rest: false, nature: 'file', merged: null }));
  const rest = Math.max(0, bucket.bytes - files.reduce((s, f) => s + f.bytes, 0));
  if (rest > 0) {
    const label = `The rest of ${lastComponent(folder)}`;
    entries.push({ item: { label, path: '', bytes: rest, files: 0 }, kind: 'rest', rest: true, nature: null, merged: null });
  }
  return entries;
}

interface Node {
  entry?: MapEntry;
  children?: Node[];
}

function squarify(entries: readonly MapEntry[], width: number, height: number): HierarchyRectangularNode<Node>[] {
  const groups = new Map<BucketKind, Node[]>();
  for (const entry of entries) {
    const list = groups.get(entry.kind) ?? [];
    list.push({ entry });
    groups.set(entry.kind, list);
  }
  const root: Node = { children: KIND_ORDER.filter((k) => groups.has(k)).map((k) => ({ children: groups.get(k) })) };
  const h = hierarchy<Node>(root)
    .sum((n) => (n.entry ? n.entry.item.bytes : 0))
    .sort((a, b) => (b.value ?? 0) - (a.value ?? 0));
  return treemap<Node>().tile(treemapSquarify.ratio(1.4)).size([width, height]).paddingInner(2).round(true)(h)
    .leaves()
    .filter((leaf) => leaf.data.entry);
}

/**
 * Lays entries out in a width × height box, grouped by kind so that colours form
 * areas. With `mergeBelow`, the entries of a kind whose tiles would be thinner than
 * that are drawn as one "N smaller items" tile. Tiles come back largest first.
 */
export function layoutEntries(entries: readonly MapEntry[], width: number, height: number, mergeBelow = 0): Tile[] {
  const drawn = entries.filter((e) => e.item.bytes > 0);
  if (width <= 0 || height <= 0 || drawn.length === 0) return [];
  let leaves = squarify(drawn, width, height);
  if (mergeBelow > 0) {
    const thin = (l: HierarchyRectangularNode<Node>) => Math.min(l.x1 - l.x0, l.y1 - l.y0) < mergeBelow;
    const small = new Map<BucketKind, MapEntry[]>();
    for (const leaf of leaves) {
      const entry = leaf.data.entry as MapEntry;
      if (thin(leaf) && !entry.rest) small.set(entry.kind, [...(small.get(entry.kind) ?? []), entry]);
    }
    const merging = [...small.values()].filter((list) => list.length > 1);
    if (merging.length) {
      const gone = new Set(merging.flat());
      const mergedEntries = merging.map((list): MapEntry => {
        const items = list.map((e) => e.item);
        const bytes = items.reduce((s, i) => s + i.bytes, 0);
        const files = items.reduce((s, i) => s + i.files, 0);
        return { item: { label: `${items.length} smaller items`, path: '', bytes, files }, kind: list[0].kind, rest: false, nature: null, merged: items };
      });
      leaves = squarify([...drawn.filter((e) => !gone.has(e)), ...mergedEntries], width, height);
    }
  }
  return leaves
    .map((leaf) => {
      const e = leaf.data.entry as MapEntry;
      return { ...e, x: leaf.x0, y: leaf.y0, width: Math.max(0, leaf.x1 - leaf.x0), height: Math.max(0, leaf.y1 - leaf.y0) };
    })
    .sort((a, b) => b.item.bytes - a.item.bytes);
}

/**
 * The report's buckets laid out in a width × height box, with one extra tile for
 * what the top list leaves out. Empty buckets get no tile.
 */
export function layoutTreemap(report: ScanReport, home: string, width: number, height: number, mergeBelow = 0): Tile[] {
  return layoutEntries(homeEntries(report, home), width, height, mergeBelow);
}

export type Direction = 'left' | 'right' | 'up' | 'down';

/**
 * The tile an arrow key leads to from tile `from`: among tiles lying wholly on
 * that side, tiles sharing a stretch of the facing edge
 * first, then the nearest, then the one best in line with its centre; -1 at the edge of the map.
 */
export function neighbour(tiles: readonly Tile[], from: number, direction: Direction): number {
  const a = tiles[from];
  if (!a) return -1;
  const horizontal = direction === 'left' || direction === 'right';
  const ax = a.x + a.width / 2;
  const ay = a.y + a.height / 2;
  let best = -1;
  let bestScore = Infinity;
  tiles.forEach((b, i) => {
    if (i === from) return;
    let gap: number;
    if (direction === 'right') gap = b.x - (a.x + a.width);
    else if (direction === 'left') gap = a.x - (b.x + b.width);
    else if (direction === 'down') gap = b.y - (a.y + a.height);
    else gap = a.y - (b.y + b.height);
    if (gap < -1) return;
    const overlap = horizontal
      ? Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y)
      : Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
    const across = horizontal ? Math.abs(b.y + b.height / 2 - ay) : Math.abs(b.x + b.width / 2 - ax);
    // Tiles that touch along the edge first, then by how far along and across they lie.
    const score = (overlap > 0 ? 0 : 100000) + Math.max(0, gap) * 4 + across;
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  });
  return best;
}
