import { hierarchy, treemap, treemapSquarify, type HierarchyRectangularNode } from 'd3-hierarchy';
import type { DiskItem, ScanReport } from './types';
import { explainBucket, KIND_ORDER, type BucketKind } from './buckets';

export interface Tile {
  /** The bucket, or for the "rest" tile a synthetic item with the bytes not listed one by one. */
  item: DiskItem;
  kind: BucketKind;
  /** True for the tile that stands for the buckets beyond the listed ones. */
  rest: boolean;
  x: number;
  y: number;
  width: number;
  height: number;
}

interface Node {
  name: string;
  item?: DiskItem;
  kind?: BucketKind;
  rest?: boolean;
  children?: Node[];
}

/** Bytes of the report that the listed buckets do not cover. */
export function unlistedBytes(report: ScanReport): number {
  const listed = report.topDirs.reduce((sum, d) => sum + d.bytes, 0);
  return Math.max(0, report.totalBytes - listed);
}

/**
 * Lays the report's buckets out in a width × height box, grouped by kind so that
 * colours form areas, with one extra tile for what the top list leaves out. Empty
 * buckets get no tile. Tiles come back largest first, which is also the tab order.
 */
export function layoutTreemap(report: ScanReport, home: string, width: number, height: number): Tile[] {
  if (width <= 0 || height <= 0) return [];
  const groups = new Map<BucketKind, Node[]>();
  for (const item of report.topDirs) {
    if (item.bytes <= 0) continue;
    const kind = explainBucket(home, item).kind;
    const list = groups.get(kind) ?? [];
    list.push({ name: item.path, item, kind });
    groups.set(kind, list);
  }
  const rest = unlistedBytes(report);
  if (rest > 0) {
    const item: DiskItem = { label: 'Smaller buckets', path: '', bytes: rest, files: 0 };
    groups.set('rest', [{ name: '(rest)', item, kind: 'rest', rest: true }]);
  }
  if (groups.size === 0) return [];

  const root: Node = {
    name: 'root',
    children: KIND_ORDER.filter((k) => groups.has(k)).map((k) => ({ name: k, children: groups.get(k) })),
  };
  const h = hierarchy<Node>(root)
    .sum((n) => (n.item ? n.item.bytes : 0))
    .sort((a, b) => (b.value ?? 0) - (a.value ?? 0));
  const laid: HierarchyRectangularNode<Node> = treemap<Node>()
    .tile(treemapSquarify.ratio(1.4))
    .size([width, height])
    .paddingInner(2)
    .round(true)(h);

  return laid
    .leaves()
    .filter((leaf) => leaf.data.item)
    .map((leaf) => ({
      item: leaf.data.item as DiskItem,
      kind: leaf.data.kind as BucketKind,
      rest: leaf.data.rest === true,
      x: leaf.x0,
      y: leaf.y0,
      width: Math.max(0, leaf.x1 - leaf.x0),
      height: Math.max(0, leaf.y1 - leaf.y0),
    }))
    .sort((a, b) => b.item.bytes - a.item.bytes);
}
