import { html, svg, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import type { Candidate } from '../selection';
import { isSelected } from '../selection';
import { MAX_TRASH_ITEMS } from '../config';
import { approvalWords, predictApproval } from '../approval';
import { explainBucket, explainFile, type BucketKind, type Explanation } from '../buckets';
import { formatBytes, formatCountOf, formatFilesOf, formatShare } from '../format';
import { homeOf, showsPrevious } from '../state';
import { folderEntries, mapTiles, tileId, tileName, unlistedBytes } from '../treemap';
import { explainFolder, partWords, treeNode } from '../model';
import { fileType, isPartlyCounted, lengthNote, PROJECT_KINDS, spaceClass, SPACE_WORDS } from '../space';
import { changeWords, type SizeRecord } from '../history';
import { lastComponent } from '../paths';
import { icons, kindChip, pathText } from './common';

/**
 * Finds an item by path: the size tree's folder or file first, at what opening it
 * shows, then the buckets and files of the lists.
 */
export function findCandidate(state: AppState, path: string): Candidate | null {
  const r = state.report;
  if (!r) return null;
  const node = treeNode(r, path);
  if (node) return { label: node.name, path: node.path, bytes: node.bytes, files: node.files, nature: node.kind === 'file' ? 'file' : 'folder' };
  const dir = r.topDirs.find((d) => d.path === path);
  if (dir) return { ...dir, nature: 'folder' };
  const file = r.topFiles.find((f) => f.path === path);
  return file ? { ...file, nature: 'file' } : null;
}

export function explain(state: AppState, item: Candidate): Explanation {
  const home = homeOf(state);
  if (item.nature === 'file') return explainFile(home, item);
  const report = state.report;
  return report ? explainFolder(report, home, item) : explainBucket(home, item);
}

/** A listed bucket's own figure, when it is only part of its folder: which part, in words; else null. */
export function bucketPart(state: AppState, item: Candidate): string | null {
  const report = state.report;
  if (!report || item.nature !== 'folder') return null;
  const bucket = report.topDirs.find((d) => d.path === item.path);
  return bucket ? partWords(report, homeOf(state), bucket) : null;
}

/** The tag that keeps the two kinds of space apart, or nothing for items that are neither. */
export function spaceTag(state: AppState, item: Candidate): TemplateResult | string {
  const cls = spaceClass(homeOf(state), item);
  return cls ? html`<span class="tag tag-${cls}">${SPACE_WORDS[cls].tag}</span>` : '';
}

/** "12 MB", or "at least 12 MB" for a folder the scan counted only in part. */
export function sizeText(state: AppState, item: Candidate): string {
  const size = formatBytes(item.bytes);
  return item.nature === 'folder' && isPartlyCounted(homeOf(state), item.path) ? `at least ${size}` : size;
}

// A project folder is the project's to manage: moving it from outside could break a build in progress.
const PROJECT_WORDS = 'Not moved from here: this application leaves project folders to the project. Remove it there (for example with its clean command) when you no longer need it.';

/** The words on whether the item can go, preferring the application's own refusal when there is one. */
export function movabilityView(state: AppState, item: Candidate): TemplateResult {
  const refusal = state.refusals[item.path];
  if (refusal) {
    return html`<p class="movability refused">${icons.lock}<span>The application refused to move it: <span class="app-message">${refusal}</span></span></p>`;
  }
  const prediction = predictApproval(homeOf(state), item.path, item.nature);
  const kind = item.nature === 'folder' ? explainBucket(homeOf(state), item).kind : null;
  const words = !prediction.approvable && prediction.refusal === 'unlisted-folder' && kind && PROJECT_KINDS.includes(kind)
    ? PROJECT_WORDS : approvalWords(prediction);
  return html`<p class="movability ${prediction.approvable ? 'ok' : 'locked'}">
    ${prediction.approvable ? icons.trash : icons.lock}<span>${words}</span></p>`;
}

export function pickButton(state: AppState, actions: Actions, item: Candidate, compact = false): TemplateResult | string {
  const prediction = predictApproval(homeOf(state), item.path, item.nature);
  if (!prediction.approvable || state.refusals[item.path]) return '';
  const picked = isSelected(state.selection, item.path);
  const full = !picked && state.selection.length >= MAX_TRASH_ITEMS;
  return html`<button class="button ${picked ? 'secondary' : 'primary'} ${compact ? 'small' : ''}" type="button"
    aria-pressed=${picked ? 'true' : 'false'} ?disabled=${full} title=${full ? `At most ${MAX_TRASH_ITEMS} items at a time` : ''}
    @click=${() => actions.toggle(item)}>${picked ? 'Picked ✓ — unpick' : 'Pick for the Trash'}</button>`;
}

/** A small line of the sizes at the last scans, oldest first. */
export function sparkline(records: readonly SizeRecord[]): TemplateResult {
  const w = 120;
  const h = 28;
  const max = Math.max(...records.map((r) => r.bytes), 1);
  const step = records.length > 1 ? w / (records.length - 1) : 0;
  const points = records.map((r, i) => `${(i * step).toFixed(1)},${(h - 2 - (r.bytes / max) * (h - 4)).toFixed(1)}`).join(' ');
  return html`<svg class="sparkline" viewBox="0 0 ${w} ${h}" width=${w} height=${h} aria-hidden="true">
    ${svg`<polyline points=${points} fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round" />`}</svg>`;
}

/** "+2.1 GB since the scan on Jun 7" or "Back to 944 MB, 2 days after you moved it on Dec 16", only when it grew. */
export function growthText(state: AppState, path: string): string | null {
  const change = changeWords(state.history, path);
  return change?.grew ? change.text : null;
}

function historyView(state: AppState, path: string): TemplateResult | string {
  const records = state.history[path];
  const change = changeWords(state.history, path);
  if (!records || !change) return '';
  return html`<div class="history" data-testid="history"><h4>At your last scans</h4>
    <div class="history-line">${sparkline(records)}<span>${change.text}.</span></div>
    <p class="muted small">Remembered on this computer only; nothing is sent anywhere.</p></div>`;
}

function restView(state: AppState, folder: string): TemplateResult {
  const report = state.report;
  if (!report) return html``;
  const home = homeOf(state);
  if (folder !== '') {
    const rest = folderEntries(report, home, folder).find((e) => e.rest);
    const bytes = rest?.item.bytes ?? 0;
    const count = rest?.item.files ?? 0;
    return html`<div class="inspector-head"><h3>The rest of ${lastComponent(folder)}</h3>${kindChip('rest')}</div>
      <p class="numbers">${formatBytes(bytes)}${count ? ` · ${formatCountOf(count, 'item')}` : ''}</p>
      <p>${count ? 'Folders and files in this folder too small to show one by one, added up.'
        : 'Files in this folder that are not among the largest files the scan lists.'}</p>`;
  }
  const bytes = report.sizeTree ? report.sizeTree.otherBytes : unlistedBytes(report);
  return html`<div class="inspector-head"><h3>Everything else</h3>${kindChip('rest')}</div>
    <p class="numbers">${formatBytes(bytes)} · ${formatShare(bytes, report.totalBytes)} of the total</p>
    <p>The scan lists the largest folders one by one. Everything else it counted adds up to this tile.</p>`;
}

function mergedView(state: AppState, id: string): TemplateResult {
  const report = state.report;
  const { width, height } = state.treemapSize;
  if (!report) return html``;
  const home = homeOf(state);
  const tile = mapTiles(report, home, state.zoom, state.zoom !== null ? null : state.kindFilter, width, height)
    .find((t) => t.merged && tileId(t) === id);
  const kind: BucketKind = tile?.kind ?? 'rest';
  const items = tile?.merged ?? [];
  return html`<div class="inspector-head"><h3>${tile?.item.label ?? `${items.length} smaller items`}</h3>${kindChip(kind)}</div>
    <p class="numbers">${formatBytes(items.reduce((s, i) => s + i.bytes, 0))} together</p>
    <p>Each is too small to draw on its own. They are in the table below, where each can be looked at and picked.</p>
    <ul class="merged-list">${items.map((i) => html`<li><span>${tileName(home, i)}</span><span class="num">${formatBytes(i.bytes)}</span></li>`)}</ul>`;
}

export function inspectorView(state: AppState, actions: Actions): TemplateResult {
  const report = state.report;
  const path = state.inspected;
  if (!report || path === null) {
    return html`<div class="inspector empty" data-testid="inspector">
      <p class="muted">Click a tile, or move through them with the arrow keys, to see what it is and whether it can go.</p>
    </div>`;
  }
  if (path === '' || path.startsWith('rest:')) return html`<div class="inspector" data-testid="inspector">${restView(state, path.slice(5))}</div>`;
  if (path.startsWith('merged:')) return html`<div class="inspector" data-testid="inspector">${mergedView(state, path)}</div>`;
  const item = findCandidate(state, path);
  if (!item) {
    const gone = state.gone[path];
    if (gone) {
      return html`<div class="inspector" data-testid="inspector">
        <div class="inspector-head"><h3>${gone.label}</h3></div>
        <p class="path inspector-path">${pathText(path)}</p>
        <p class="movability ${gone.moved ? 'ok' : 'locked'}">${gone.moved ? icons.check : icons.info}<span>${gone.moved
          ? html`Moved to the Trash, with ${formatBytes(gone.bytes)}. You can put it back from the Trash until you empty it.`
          : html`No longer on disk: the application found it gone. <span class="app-message">${gone.reason}</span>`}</span></p></div>`;
    }
    return html`<div class="inspector empty" data-testid="inspector"><p class="muted">This item is no longer listed.</p></div>`;
  }
  const ex = explain(state, item);
  const part = bucketPart(state, item);
  const partly = item.nature === 'folder' && isPartlyCounted(homeOf(state), item.path);
  return html`<div class="inspector" data-testid="inspector">
    <div class="inspector-head"><h3>${tileName(homeOf(state), item)}</h3>${item.nature === 'file' ? html`<span class="chip">${fileType(item.path)}</span>` : kindChip(ex.kind)}</div>
    <p class="path inspector-path">${pathText(item.path)}</p>
    <p class="numbers">${sizeText(state, item)} · ${formatFilesOf(item)} · ${formatShare(item.bytes, report.totalBytes)} of the total</p>
    ${item.nature === 'file' && lengthNote(item.path) ? html`<p class="muted small" data-testid="length-note">${formatBytes(item.bytes)} ${lengthNote(item.path)}</p>` : ''}
    ${part ? html`<p class="muted small" data-testid="bucket-part">In the list of largest folders: ${part}.</p>` : ''}
    ${spaceTag(state, item)}
    ${partly ? html`<p class="muted small">Counted one level deep: the files inside its subfolders are not in this number.</p>` : ''}
    <div class="explain"><h4>What it is</h4><p>${ex.what}</p><h4>If it goes</h4><p>${ex.ifGone}</p></div>
    ${historyView(state, item.path)}
    ${movabilityView(state, item)}
    <div class="inspector-actions">${showsPrevious(state) ? html`<p class="muted small">Picking waits for the new scan.</p>` : pickButton(state, actions, item)}</div>
  </div>`;
}
