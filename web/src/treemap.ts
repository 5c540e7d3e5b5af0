import { hierarchy, treemap, treemapSquarify, type HierarchyRectangularNode } from 'd3-hierarchy';
import type { DiskItem, ScanReport, SizeNode } from './types';
import type { ItemNature } from './approval';
import { explainBucket, KIND_ORDER, type BucketKind } from './buckets';
import { isWithin, lastComponent, relativeParts } from './paths';
import { chainEnd, chainName, isChainLink, kindOfItem, tileName, treeNode } from './model';

export { chainName, owningBucket, tileName, treeNode } from './model';

export interface Tile extends MapEntry {
  x: number;
  y: number;
  width: number;
  height: number;
  /** How many folders up to the view's own it is drawn inside. */
  depth: number;
  /** For a folder drawn with its contents inside: the height of its header line, the part that is its button; else 0. */
  header: number;
}

/** What the map shows before it is laid out. */
export interface MapEntry {
  /** The item, or for the "rest" and merged tiles a synthetic item with their bytes. */
  item: DiskItem;
  /** The words on the tile: an app's name rather than its bundle identifier. */
  name: string;
  kind: BucketKind;
  /** True for the tile that stands for what the lists leave out. */
  rest: boolean;
  /** A listed folder or a listed file; the rest and merged tiles are neither. */
  nature: ItemNature | null;
  /** For a tile that stands for several items too small to draw: those items. */
  merged: DiskItem[] | null;
  /** A folder whose contents the map can show. */
  opens: boolean;
  /** The folder the entry is drawn in: '' for the whole home. */
  parent: string;
}

/** Tiles whose shorter side would be below this are folded per kind, rather than drawn unreadably thin. */
export const MIN_TILE_SIDE = 12;
/** No tile is drawn thinner than this; what cannot reach it is left to the lists. */
export const MIN_DRAWN_SIDE = 6;
/** The least area a folded "N smaller items" tile gets, so that it can be seen and pointed at. */
const MIN_TILE_AREA = 44 * 22;

/**
 * The id a tile carries in the page: the item's path; '' for the rest of the home,
 * "rest:<folder>" for the rest of a folder, "merged:<kind>:<folder>" for merged tiles.
 */
export function tileId(t: { item: DiskItem; rest: boolean; merged: DiskItem[] | null; kind: BucketKind; parent: string }): string {
  if (t.rest) return t.parent === '' ? '' : `rest:${t.parent}`;
  if (t.merged) return `merged:${t.kind}:${t.parent}`;
  return t.item.path;
}

/** Bytes of the report that the listed buckets do not cover. */
export function unlistedBytes(report: ScanReport): number {
  const listed = report.topDirs.reduce((sum, d) => sum + d.bytes, 0);
  return Math.max(0, report.totalBytes - listed);
}

export const REST_LABEL = 'Everything else';


const entry = (item: DiskItem, name: string, kind: BucketKind, nature: ItemNature | null, opens: boolean, parent: string): MapEntry =>
  ({ item, name, kind, rest: false, nature, merged: null, opens, parent });
const restEntry = (label: string, bytes: number, count: number, parent: string): MapEntry =>
  ({ item: { label, path: '', bytes, files: count }, name: label, kind: 'rest', rest: true, nature: null, merged: null, opens: false, parent });

/**
 * One entry per listed bucket, at its own figure, plus what the list leaves out.
 * A bucket opens only where what opening shows is that same figure.
 */
export function bucketEntries(report: ScanReport, home: string): MapEntry[] {
  const entries: MapEntry[] = report.topDirs
    .filter((item) => item.bytes > 0)
    .map((item) => {
      const node = treeNode(report, item.path);
      const opens = canZoom(report, home, item.path) && (!node || node.bytes === item.bytes);
      return entry(item, tileName(home, item), explainBucket(home, item).kind, 'folder', opens, '');
    });
  const rest = unlistedBytes(report);
  if (rest > 0) entries.push(restEntry(REST_LABEL, rest, 0, ''));
  return entries;
}

/** The whole home: with a size tree, its folders and files as the tree counts them; without, the listed buckets. */
export function homeEntries(report: ScanReport, home: string): MapEntry[] {
  const root = report.sizeTree;
  if (!root) return bucketEntries(report, home);
  return childEntries(report, home, root, '', REST_LABEL);
}

/** A folder's kept children, a chain of lone folders as one, and one entry for the rest. */
function childEntries(report: ScanReport, home: string, node: SizeNode, parent: string, restLabel: string): MapEntry[] {
  const entries = node.children.filter((c) => c.bytes > 0).map((c) => {
    const { end, steps } = chainEnd(c);
    const item: DiskItem = { label: steps.map((n) => n.name).join('/'), path: end.path, bytes: end.bytes, files: end.files };
    const shown = chainName(home, steps);
    return entry(item, shown, kindOfItem(report, home, item), end.kind === 'file' ? 'file' : 'folder',
      end.kind === 'dir' && end.children.length > 0, parent);
  });
  if (node.otherBytes > 0) entries.push(restEntry(restLabel, node.otherBytes, node.otherCount, parent));
  return entries;
}

/** Listed files inside a listed folder, largest first. */
export function filesInside(report: ScanReport, folder: string): DiskItem[] {
  return report.topFiles.filter((f) => f.bytes > 0 && isWithin(folder, f.path));
}


/**
 * Whether the map can open this folder: with a size tree, any folder it keeps
 * children of; without, a listed folder the report lists files in.
 */
export function canZoom(report: ScanReport, home: string, path: string): boolean {
  if (path === '' || relativeParts(home, path)?.length === 0) return false;
  if (report.sizeTree) {
    const node = treeNode(report, path);
    return node !== null && node.kind === 'dir' && node.children.length > 0;
  }
  return report.topDirs.some((d) => d.path === path) && report.topFiles.some((f) => isWithin(path, f.path));
}


/**
 * Inside one folder. With a size tree: its kept children, folders and files, and
 * one tile for the rest. Without: its files among the largest files, and one
 * tile for the rest of the folder as a bucket (files counted in a deeper bucket
 * do not belong to it).
 */
export function folderEntries(report: ScanReport, home: string, folder: string): MapEntry[] {
  const node = treeNode(report, folder);
  if (node) return childEntries(report, home, node, folder, `The rest of ${node.name}`);
  const bucket = report.topDirs.find((d) => d.path === folder);
  if (!bucket) return [];
  const kind = explainBucket(home, bucket).kind;
  const deeper = report.topDirs.filter((d) => d.path !== folder && isWithin(folder, d.path));
  const files = filesInside(report, folder).filter((f) => !deeper.some((d) => isWithin(d.path, f.path)));
  const entries: MapEntry[] = files.map((item) => entry(item, item.label, kind, 'file', false, folder));
  const rest = Math.max(0, bucket.bytes - files.reduce((s, f) => s + f.bytes, 0));
  if (rest > 0) entries.push(restEntry(`The rest of ${lastComponent(folder)}`, rest, 0, folder));
  return entries;
}

interface Weighted {
  entry: MapEntry;
  weight: number;
}

interface Node {
  entry?: MapEntry;
  weight?: number;
  children?: Node[];
}

/** The kinds that tools and apps rebuild are laid out side by side, so that together they form one region. */
const TOGETHER: readonly BucketKind[] = ['appCache', 'devCache', 'dependencies', 'build'];

function squarify(entries: readonly Weighted[], width: number, height: number): HierarchyRectangularNode<Node>[] {
  const groups = new Map<BucketKind, Node[]>();
  for (const w of entries) {
    const list = groups.get(w.entry.kind) ?? [];
    list.push({ entry: w.entry, weight: w.weight });
    groups.set(w.entry.kind, list);
  }
  const kindNode = (k: BucketKind): Node => ({ children: groups.get(k) });
  const rebuilt = KIND_ORDER.filter((k) => groups.has(k) && TOGETHER.includes(k)).map(kindNode);
  const others = KIND_ORDER.filter((k) => groups.has(k) && !TOGETHER.includes(k)).map(kindNode);
  const root: Node = { children: rebuilt.length > 1 ? [...others, { children: rebuilt }] : [...others, ...rebuilt] };
  const h = hierarchy<Node>(root)
    .sum((n) => (n.entry ? (n.weight ?? 0) : 0))
    .sort((a, b) => (b.value ?? 0) - (a.value ?? 0));
  return treemap<Node>().tile(treemapSquarify.ratio(1.4)).size([width, height]).paddingInner(2).round(true)(h)
    .leaves()
    .filter((leaf) => leaf.data.entry);
}

const shortSide = (l: HierarchyRectangularNode<Node>) => Math.min(l.x1 - l.x0, l.y1 - l.y0);

function folded(kind: BucketKind, items: DiskItem[], parent: string): MapEntry {
  const bytes = items.reduce((s, i) => s + i.bytes, 0);
  const files = items.reduce((s, i) => s + i.files, 0);
  const label = `${items.length} smaller item${items.length === 1 ? '' : 's'}`;
  // The tile says it short, so that its words fit where the folded items would not have.
  return { item: { label, path: '', bytes, files }, name: `${items.length} more`, kind, rest: false, nature: null, merged: items, opens: false, parent };
}

/**
 * Lays entries out in a width × height box, grouped by kind so that colours form
 * areas. With `mergeBelow`, the entries of a kind whose tiles would be thinner than
 * that are folded into one "N smaller items" tile, which gets at least a small
 * visible area; a tile that still cannot be drawn at least MIN_DRAWN_SIDE wide is
 * left out. Tiles come back largest first.
 */
export function layoutEntries(entries: readonly MapEntry[], width: number, height: number, mergeBelow = 0, depth = 0): Tile[] {
  const drawn = entries.filter((e) => e.item.bytes > 0);
  if (width <= 0 || height <= 0 || drawn.length === 0) return [];
  let current: Weighted[] = drawn.map((entry) => ({ entry, weight: entry.item.bytes }));
  let leaves = squarify(current, width, height);
  if (mergeBelow > 0) {
    const total = drawn.reduce((s, e) => s + e.item.bytes, 0);
    const floor = (total * MIN_TILE_AREA) / (width * height);
    for (let pass = 0; pass < 5; pass += 1) {
      const thin = leaves.filter((l) => shortSide(l) < mergeBelow).map((l) => l.data.entry as MapEntry);
      if (thin.length === 0) break;
      const byKind = new Map<BucketKind, MapEntry[]>();
      for (const e of thin) if (!e.rest && !e.merged) byKind.set(e.kind, [...(byKind.get(e.kind) ?? []), e]);
      let changed = false;
      for (const [kind, list] of byKind) {
        const before = current.find((w) => w.entry.merged && w.entry.kind === kind);
        if (list.length < 2 && !before) continue;
        const leaving = new Set<MapEntry>(list);
        if (before) leaving.add(before.entry);
        current = current.filter((w) => !leaving.has(w.entry));
        const fold = folded(kind, [...(before?.entry.merged ?? []), ...list.map((e) => e.item)], list[0].parent);
        current.push({ entry: fold, weight: Math.max(fold.item.bytes, floor) });
        changed = true;
      }
      // What is still thin, alone in its kind or already folded, gets more room each pass.
      for (const e of thin) {
        const w = current.find((x) => x.entry === e);
        if (w) {
          w.weight = Math.max(w.weight * 2, floor);
          changed = true;
        }
      }
      if (!changed) break;
      leaves = squarify(current, width, height);
    }
    leaves = leaves.filter((l) => shortSide(l) >= MIN_DRAWN_SIDE);
  }
  return leaves
    .map((leaf) => {
      const e = leaf.data.entry as MapEntry;
      return { ...e, x: leaf.x0, y: leaf.y0, width: Math.max(0, leaf.x1 - leaf.x0), height: Math.max(0, leaf.y1 - leaf.y0), depth, header: 0 };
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

/** What the map shows for a view: the home, the buckets of one kind, or one folder. */
export function viewEntries(report: ScanReport, home: string, zoom: string | null, kind: BucketKind | null): MapEntry[] {
  if (zoom !== null) return folderEntries(report, home, zoom);
  return kind ? bucketEntries(report, home).filter((e) => e.kind === kind) : homeEntries(report, home);
}

/** The header line of a folder drawn with its contents inside. */
export const HEADER = 18;
const INSET = 3;
/** The least room a folder's tile needs to be drawn with its contents inside. */
const NEST_WIDTH = 110;
const NEST_HEIGHT = 70;
/** How many folders deep the map draws inside the view's own. */
const NEST_LEVELS = 5;

/**
 * Lays a view out with the contents of every folder that has room drawn inside
 * its tile, under a header line, down to NEST_LEVELS: deep items show on the
 * first screen. Tiles come parents first, each followed by what it holds.
 */
export function layoutNested(report: ScanReport, home: string, entries: readonly MapEntry[], width: number, height: number): Tile[] {
  const out: Tile[] = [];
  const place = (list: readonly MapEntry[], x0: number, y0: number, w: number, h: number, depth: number) => {
    for (const t of layoutEntries(list, w, h, MIN_TILE_SIDE, depth)) {
      const tile: Tile = { ...t, x: t.x + x0, y: t.y + y0 };
      const nests = report.sizeTree !== undefined && t.opens && depth < NEST_LEVELS && t.width >= NEST_WIDTH && t.height >= NEST_HEIGHT;
      out.push(nests ? { ...tile, header: HEADER } : tile);
      if (nests) place(folderEntries(report, home, t.item.path), tile.x + INSET, tile.y + HEADER, t.width - 2 * INSET, t.height - HEADER - INSET, depth + 1);
    }
  };
  place(entries, 0, 0, width, height, 0);
  return out;
}

// Laying out is the costly part of drawing the map; a report, a view and a size give the same tiles.
const layouts = new WeakMap<ScanReport, Map<string, Tile[]>>();

/** The tiles drawn for a view, laid out once per report, view and size. */
export function mapTiles(report: ScanReport, home: string, zoom: string | null, kind: BucketKind | null, width: number, height: number): Tile[] {
  let byView = layouts.get(report);
  if (!byView) {
    byView = new Map();
    layouts.set(report, byView);
  }
  const key = `${home}\u0000${zoom ?? ''}\u0000${kind ?? ''}\u0000${width}x${height}`;
  let tiles = byView.get(key);
  if (!tiles) {
    tiles = layoutNested(report, home, viewEntries(report, home, zoom, kind), width, height);
    if (byView.size > 40) byView.clear();
    byView.set(key, tiles);
  }
  return tiles;
}

/** The folders from the home down to a zoomed folder that the map can show, for the breadcrumb. */
export function zoomTrail(report: ScanReport, home: string, zoom: string): string[] {
  const parts = relativeParts(home, zoom);
  if (!parts) return [zoom];
  const trail: string[] = [];
  for (let i = 1; i < parts.length; i += 1) {
    const path = `${home.replace(/\/+$/, '')}/${parts.slice(0, i).join('/')}`;
    const node = treeNode(report, path);
    if (canZoom(report, home, path) && !(node && isChainLink(node))) trail.push(path);
  }
  trail.push(zoom);
  return trail;
}

export type Direction = 'left' | 'right' | 'up' | 'down';

/**
 * The tile an arrow key leads to from tile `from`: among tiles lying wholly on
 * that side, tiles sharing a stretch of the facing edge
 * first, then the nearest, then the one best in line with its centre; -1 at the edge of the map.
 */
export function neighbour(all: readonly Tile[], from: number, direction: Direction): number {
  const tiles = all.map((t) => (t.header ? { ...t, height: t.header } : t));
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
