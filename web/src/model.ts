import type { DiskItem, ScanReport, SizeNode } from './types';
import { appShortName, explainBucket, GONE_FOR_GOOD, KINDS, type BucketKind, type Explanation } from './buckets';
import { formatBytes } from './format';
import { isWithin, relativeParts } from './paths';

// One model of the space. The report counts every byte twice over: once in a
// storage bucket (a folder's bucket holds only what no deeper bucket holds) and
// once in the size tree (a folder holds everything inside it). What the page
// draws and opens is the tree's figure; a bucket's own figure is said as the
// part it is. A folder's kind comes from the buckets its bytes are counted in,
// never from a folder above it: several kinds inside make it "Mixed".

/** The name a person knows a folder by: the app's for a folder named by its bundle identifier. */
export function tileName(home: string, item: DiskItem): string {
  const parts = relativeParts(home, item.path);
  if (parts && parts.length === 3 && parts[0] === 'Library' && ['Caches', 'Application Support', 'Containers'].includes(parts[1])) {
    return appShortName(parts[2]);
  }
  return item.label;
}

/** The size tree's node for a path, or null when the report has no tree or the tree does not keep it. */
export function treeNode(report: ScanReport, path: string): SizeNode | null {
  const root = report.sizeTree;
  if (!root || !path) return null;
  const parts = relativeParts(root.path, path);
  if (parts === null) return null;
  let node: SizeNode | undefined = root;
  for (let depth = 0; node && depth < parts.length; depth += 1) {
    const name = parts[depth];
    node = node.children.find((c) => c.name === name);
  }
  return node ?? null;
}

/** The listed bucket that counts a path: the deepest one it lies in. */
export function owningBucket(report: ScanReport, path: string): DiskItem | null {
  let best: DiskItem | null = null;
  for (const d of report.topDirs) {
    if (isWithin(d.path, path) && (!best || d.path.length > best.path.length)) best = d;
  }
  return best;
}

/** Listed buckets strictly inside a folder, largest first. Buckets never share a byte, so their sizes add up. */
export function bucketsInside(report: ScanReport, path: string): DiskItem[] {
  return report.topDirs.filter((d) => d.path !== path && isWithin(path, d.path)).sort((a, b) => b.bytes - a.bytes);
}

export interface Composition {
  /** Listed buckets inside the folder. */
  inner: DiskItem[];
  /** The bytes not in those, and the bucket they are counted in (the folder's own or one above it). */
  restBytes: number;
  owner: DiskItem | null;
  restKind: BucketKind;
}

/** What a folder of `bytes` in all is made of, bucket by bucket. */
export function composition(report: ScanReport, home: string, item: DiskItem): Composition {
  const inner = bucketsInside(report, item.path);
  const innerBytes = inner.reduce((s, d) => s + d.bytes, 0);
  const owner = owningBucket(report, item.path);
  return { inner, restBytes: Math.max(0, item.bytes - innerBytes), owner, restKind: explainBucket(home, owner ?? item).kind };
}

/** The kind a folder or file of the tree takes: one kind when every byte in it is of that kind, else "mixed". */
export function kindOfItem(report: ScanReport, home: string, item: DiskItem): BucketKind {
  const c = composition(report, home, item);
  const kinds = new Set(c.inner.filter((d) => d.bytes > 0).map((d) => explainBucket(home, d).kind));
  if (c.restBytes > 0 || kinds.size === 0) kinds.add(c.restKind);
  return kinds.size === 1 ? [...kinds][0] : 'mixed';
}

const lowerFirst = (s: string) => s.charAt(0).toLowerCase() + s.slice(1);

function nameList(names: string[]): string {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
}

/** "Docker 23.4 GB, DerivedData 12.6 GB and 2 more": the largest parts, so the sentence stays short. */
function partsPhrase(items: DiskItem[], shown = 3): string {
  const named = items.slice(0, shown).map((d) => `${d.label} ${formatBytes(d.bytes)}`);
  if (items.length > shown) named.push(`${items.length - shown} more`);
  return nameList(named);
}

const KIND_GONE: Partial<Record<BucketKind, string>> = {
  personal: GONE_FOR_GOOD,
  media: GONE_FOR_GOOD,
  appData: `The app that keeps it may lose settings or data it needs. ${GONE_FOR_GOOD}`,
  vcs: 'The project loses its history with it.',
};

/**
 * What a folder of the tree is, in words of its own. A bucket is said by its own
 * rule; a folder inside a bucket of things that refill takes that bucket's words;
 * any other folder says what it holds, never the words of the folder above it.
 */
export function explainFolder(report: ScanReport, home: string, item: DiskItem): Explanation {
  const named = (d: DiskItem): DiskItem => ({ ...d, label: tileName(home, d) });
  const own = report.topDirs.find((d) => d.path === item.path);
  const c = composition(report, home, item);
  const kind = kindOfItem(report, home, item);
  if (c.inner.length === 0) {
    if (own || !c.owner) return explainBucket(home, item);
    const ex = explainBucket(home, c.owner);
    if (ex.rebuilt) return { ...ex, what: `Inside ${tileName(home, c.owner)}: ${lowerFirst(ex.what)}` };
    return { kind: ex.kind, what: `A folder inside ${tileName(home, c.owner)}, counted with it as ${KINDS[ex.kind].title.toLowerCase()}.`,
      ifGone: KIND_GONE[ex.kind] ?? ex.ifGone, rebuilt: false };
  }
  const rest = c.restBytes > 0 ? ` and ${formatBytes(c.restBytes)} of ${KINDS[c.restKind].title.toLowerCase()}` : '';
  return {
    kind,
    what: `${kind === 'mixed' ? 'Holds several kinds' : `Holds ${KINDS[kind].title.toLowerCase()}`}: ${partsPhrase(c.inner.map(named))}${rest}.`,
    ifGone: 'Each part inside says what happens if it goes; open the folder to see them.',
    rebuilt: false,
  };
}

/**
 * For a listed bucket whose own figure is not all that its folder holds: the
 * words that say which part the figure is, else null.
 */
export function partWords(report: ScanReport, home: string, bucket: DiskItem): string | null {
  const inner = bucketsInside(report, bucket.path).filter((d) => d.bytes > 0);
  const node = treeNode(report, bucket.path);
  const all = node ? node.bytes : bucket.bytes + inner.reduce((s, d) => s + d.bytes, 0);
  if (all <= bucket.bytes) return null;
  const apart = inner.length > 0 ? `; ${nameList(inner.slice(0, 3).map((d) => tileName(home, d)))}${inner.length > 3 ? ` and ${inner.length - 3} more` : ''} inside ${inner.length === 1 ? 'is' : 'are'} listed apart`
    : '; the rest of it is counted in the folders it holds';
  return `${formatBytes(bucket.bytes)} not in a listed folder of its own${apart} — ${formatBytes(all)} in ${tileName(home, bucket)} in all`;
}

/** A chain of folders that each hold one folder and nothing else, opened in one step: its last folder and the folders on the way. */
export function chainEnd(node: SizeNode): { end: SizeNode; steps: SizeNode[] } {
  let end = node;
  const steps = [node];
  while (end.kind === 'dir' && end.otherBytes === 0 && end.children.length === 1 && end.children[0].kind === 'dir') {
    end = end.children[0];
    steps.push(end);
  }
  return { end, steps };
}

/** A chain's name with each folder said as its own tile says it: "Containers/Docker/Data". */
export function chainName(home: string, steps: readonly { name: string; path: string }[]): string {
  return steps.map((n) => tileName(home, { label: n.name, path: n.path, bytes: 0, files: 0 })).join('/');
}

/** Whether a folder is a link of such a chain, never shown on its own. */
export function isChainLink(node: SizeNode): boolean {
  return chainEnd(node).end !== node;
}
