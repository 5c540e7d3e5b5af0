import { html, svg, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import type { Candidate } from '../selection';
import { isSelected } from '../selection';
import { MAX_TRASH_ITEMS } from '../config';
import { approvalWords, predictApproval } from '../approval';
import { explainBucket, explainFile, type BucketKind, type Explanation } from '../buckets';
import { formatBytes, formatFilesOf, formatShare } from '../format';
import { homeOf, showsPrevious } from '../state';
import { folderEntries, homeEntries, layoutEntries, unlistedBytes } from '../treemap';
import { fileType, isPartlyCounted, spaceClass, SPACE_WORDS } from '../space';
import { formatAgo, growthOf, type SizeRecord } from '../history';
import { lastComponent } from '../paths';
import { icons, kindChip, pathText } from './common';

/** Finds a listed item by path: buckets first, then files. */
export function findCandidate(state: AppState, path: string): Candidate | null {
  const r = state.report;
  if (!r) return null;
  const dir = r.topDirs.find((d) => d.path === path);
  if (dir) return { ...dir, nature: 'folder' };
  const file = r.topFiles.find((f) => f.path === path);
  return file ? { ...file, nature: 'file' } : null;
}

export function explain(state: AppState, item: Candidate): Explanation {
  return item.nature === 'folder' ? explainBucket(homeOf(state), item) : explainFile(homeOf(state), item);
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

const PROJECT_KINDS: readonly BucketKind[] = ['dependencies', 'build', 'vcs'];
// A project folder is the project's to manage: moving it from outside could break a build in progress.
const PROJECT_WORDS = 'Not moved from here: this application leaves project folders to the project. Remove it there (for example with its clean command) when you no longer need it.';

/** The words on whether the item can go, preferring the application's own refusal when there is one. */
export function movabilityView(state: AppState, item: Candidate): TemplateResult {
  const refusal = state.refusals[item.path];
  if (refusal) {
    return html`<p class="movability refused">${icons.cross}<span>The application refused to move it: <span class="app-message">${refusal}</span></span></p>`;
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
  if (!prediction.approvable) return '';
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

/** "+2.1 GB since 3 days ago" for a folder that refilled between the last two scans. */
export function growthText(state: AppState, path: string): string | null {
  const growth = growthOf(state.history, path);
  const report = state.report;
  if (!growth || !report) return null;
  return `+${formatBytes(growth.bytes)} since ${formatAgo(growth.since, report.scannedAtEpochMs)}`;
}

function historyView(state: AppState, path: string): TemplateResult | string {
  const records = state.history[path];
  if (!records || records.length < 2) return '';
  const growth = growthText(state, path);
  return html`<div class="history" data-testid="history"><h4>At your last scans</h4>
    <div class="history-line">${sparkline(records)}<span>${growth ?? 'Not grown since the scan before.'}</span></div>
    <p class="muted small">Remembered on this computer only; nothing is sent anywhere.</p></div>`;
}

function restView(state: AppState): TemplateResult {
  const report = state.report;
  if (!report) return html``;
  const home = homeOf(state);
  if (state.zoom !== null) {
    const rest = folderEntries(report, home, state.zoom).find((e) => e.rest);
    const bytes = rest?.item.bytes ?? 0;
    return html`<div class="inspector-head"><h3>The rest of ${lastComponent(state.zoom)}</h3>${kindChip('rest')}</div>
      <p class="numbers">${formatBytes(bytes)}</p>
      <p>Files in this folder that are not among the largest files the scan lists.</p>`;
  }
  return html`<div class="inspector-head"><h3>Everything else</h3>${kindChip('rest')}</div>
    <p class="numbers">${formatBytes(unlistedBytes(report))} · ${formatShare(unlistedBytes(report), report.totalBytes)} of the total</p>
    <p>The scan lists the largest folders one by one. Everything else it counted adds up to this tile.</p>`;
}

function mergedView(state: AppState, kind: BucketKind): TemplateResult {
  const report = state.report;
  const { width, height } = state.treemapSize;
  if (!report) return html``;
  const home = homeOf(state);
  const entries = state.zoom !== null ? folderEntries(report, home, state.zoom) : homeEntries(report, home);
  const tile = layoutEntries(entries, width, height, 12).find((t) => t.merged && t.kind === kind);
  const items = tile?.merged ?? [];
  return html`<div class="inspector-head"><h3>${items.length} smaller items</h3>${kindChip(kind)}</div>
    <p class="numbers">${formatBytes(items.reduce((s, i) => s + i.bytes, 0))} together</p>
    <p>Each is too small to draw on its own. They are in the table below, where each can be looked at and picked.</p>
    <ul class="merged-list">${items.map((i) => html`<li><span>${i.label}</span><span class="num">${formatBytes(i.bytes)}</span></li>`)}</ul>`;
}

export function inspectorView(state: AppState, actions: Actions): TemplateResult {
  const report = state.report;
  const path = state.inspected;
  if (!report || path === null) {
    return html`<div class="inspector empty" data-testid="inspector">
      <p class="muted">Click a tile, or move through them with the arrow keys, to see what it is and whether it can go.</p>
    </div>`;
  }
  if (path === '') return html`<div class="inspector" data-testid="inspector">${restView(state)}</div>`;
  if (path.startsWith('merged:')) return html`<div class="inspector" data-testid="inspector">${mergedView(state, path.slice(7) as BucketKind)}</div>`;
  const item = findCandidate(state, path);
  if (!item) return html`<div class="inspector empty" data-testid="inspector"><p class="muted">This item is no longer listed.</p></div>`;
  const ex = explain(state, item);
  const partly = item.nature === 'folder' && isPartlyCounted(homeOf(state), item.path);
  return html`<div class="inspector" data-testid="inspector">
    <div class="inspector-head"><h3>${item.label}</h3>${item.nature === 'file' ? html`<span class="chip">${fileType(item.path)}</span>` : kindChip(ex.kind)}</div>
    <p class="path inspector-path">${pathText(item.path)}</p>
    <p class="numbers">${sizeText(state, item)} · ${formatFilesOf(item)} · ${formatShare(item.bytes, report.totalBytes)} of the total</p>
    ${spaceTag(state, item)}
    ${partly ? html`<p class="muted small">Counted one level deep: the files inside its subfolders are not in this number.</p>` : ''}
    <div class="explain"><h4>What it is</h4><p>${ex.what}</p><h4>If it goes</h4><p>${ex.ifGone}</p></div>
    ${historyView(state, item.path)}
    ${movabilityView(state, item)}
    <div class="inspector-actions">${showsPrevious(state) ? html`<p class="muted small">Picking waits for the new scan.</p>` : pickButton(state, actions, item)}</div>
  </div>`;
}
