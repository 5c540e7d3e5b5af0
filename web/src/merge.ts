import type { ScanReport, TrashResult, DiskItem, SizeNode } from './types';
import type { Candidate } from './selection';
import { isWithin, relativeParts } from './paths';

// After a move the page corrects the report it holds instead of scanning again:
// what went to the Trash leaves the lists and the totals.

function byBytesDescending(a: DiskItem, b: DiskItem): number {
  return b.bytes - a.bytes;
}

/** The listed bucket that counted `path`: the one whose path is its longest whole-component prefix. */
function owningBucket(buckets: DiskItem[], path: string): DiskItem | undefined {
  let best: DiskItem | undefined;
  let bestDepth = -1;
  for (const b of buckets) {
    const rel = relativeParts(b.path, path);
    if (rel === null) continue;
    const depth = b.path.split('/').filter(Boolean).length;
    if (depth > bestDepth) {
      best = b;
      bestDepth = depth;
    }
  }
  return best;
}

export interface MergeOutcome {
  report: ScanReport;
  moved: Candidate[];
}

/**
 * Applies the application's per-path results to a report. Only results with ok set
 * count; a path the page did not send is ignored. The report passed in is not changed.
 */
export function applyTrashResults(report: ScanReport, sent: readonly Candidate[], results: readonly TrashResult[]): MergeOutcome {
  const okPaths = new Set(results.filter((r) => r.ok).map((r) => r.path));
  const moved = sent.filter((c) => okPaths.has(c.path));
  // Folders first, so a file inside a moved folder is not taken off twice.
  const ordered = [...moved.filter((c) => c.nature === 'folder'), ...moved.filter((c) => c.nature === 'file')];

  let topDirs = report.topDirs.map((d) => ({ ...d }));
  let topFiles = [...report.topFiles];
  const roots = report.roots.map((r) => ({ ...r }));
  let totalBytes = report.totalBytes;
  let totalFiles = report.totalFiles;
  const movedFolders: string[] = [];

  for (const item of ordered) {
    if (movedFolders.some((f) => isWithin(f, item.path))) continue;
    let bytes = item.bytes;
    let files = item.files;
    if (item.nature === 'folder') {
      const listed = topDirs.find((d) => d.path === item.path);
      if (listed) ({ bytes, files } = listed);
      topDirs = topDirs.filter((d) => d.path !== item.path);
      topFiles = topFiles.filter((f) => !isWithin(item.path, f.path));
      movedFolders.push(item.path);
    } else {
      topFiles = topFiles.filter((f) => f.path !== item.path);
      const bucket = owningBucket(topDirs, item.path);
      if (bucket) {
        bucket.bytes = Math.max(0, bucket.bytes - bytes);
        bucket.files = Math.max(0, bucket.files - files);
        if (bucket.bytes === 0 && bucket.files === 0) topDirs = topDirs.filter((d) => d !== bucket);
      }
    }
    totalBytes = Math.max(0, totalBytes - bytes);
    totalFiles = Math.max(0, totalFiles - files);
    const root = roots.find((r) => isWithin(r.path, item.path));
    if (root) {
      root.bytes = Math.max(0, root.bytes - bytes);
      root.files = Math.max(0, root.files - files);
    }
  }

  topDirs.sort(byBytesDescending);
  const sizeTree = report.sizeTree ? ordered.reduce((tree, item) => withoutPath(tree, item.path), report.sizeTree) : undefined;
  return { report: { ...report, topDirs, topFiles, roots, totalBytes, totalFiles, ...(sizeTree ? { sizeTree } : {}) }, moved };
}

/**
 * The tree without the node at `path`, its bytes and files taken off every folder
 * above it. Nodes off the way are shared, not copied; a path the tree does not
 * keep leaves it as it is.
 */
export function withoutPath(tree: SizeNode, path: string): SizeNode {
  const parts = relativeParts(tree.path, path);
  if (!parts || parts.length === 0) return tree;
  const remove = (node: SizeNode, depth: number): { node: SizeNode; bytes: number; files: number } | null => {
    const at = node.children.findIndex((c) => c.name === parts[depth]);
    if (at < 0) return null;
    const child = node.children[at];
    let children: SizeNode[];
    let bytes: number;
    let files: number;
    if (depth === parts.length - 1) {
      children = node.children.filter((_, i) => i !== at);
      ({ bytes, files } = child);
    } else {
      const inner = remove(child, depth + 1);
      if (!inner) return null;
      ({ bytes, files } = inner);
      children = node.children.map((c, i) => (i === at ? inner.node : c)).sort((a, b) => b.bytes - a.bytes);
    }
    return { node: { ...node, children, bytes: Math.max(0, node.bytes - bytes), files: Math.max(0, node.files - files) }, bytes, files };
  };
  return remove(tree, 0)?.node ?? tree;
}
