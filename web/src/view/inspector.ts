import { html, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import type { Candidate } from '../selection';
import { isSelected } from '../selection';
import { MAX_TRASH_ITEMS } from '../config';
import { approvalWords, predictApproval } from '../approval';
import { explainBucket, explainFile, type Explanation } from '../buckets';
import { formatBytes, formatFilesOf, formatShare } from '../format';
import { homeOf } from '../state';
import { unlistedBytes } from '../treemap';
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

/** The words on whether the item can go, preferring the application's own refusal when there is one. */
export function movabilityView(state: AppState, item: Candidate): TemplateResult {
  const refusal = state.refusals[item.path];
  if (refusal) {
    return html`<p class="movability refused">${icons.cross}<span>The application refused to move it: <span class="app-message">${refusal}</span></span></p>`;
  }
  const prediction = predictApproval(homeOf(state), item.path, item.nature);
  return html`<p class="movability ${prediction.approvable ? 'ok' : 'locked'}">
    ${prediction.approvable ? icons.trash : icons.lock}<span>${approvalWords(prediction)}</span></p>`;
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

export function inspectorView(state: AppState, actions: Actions): TemplateResult {
  const report = state.report;
  const path = state.hovered ?? state.inspected;
  if (!report || path === null) {
    return html`<div class="inspector empty" data-testid="inspector">
      <p class="muted">Point at a tile, or move through them with the arrow keys, to see what it is and whether it can go.</p>
    </div>`;
  }
  if (path === '') {
    return html`<div class="inspector" data-testid="inspector">
      <div class="inspector-head"><h3>Smaller buckets</h3>${kindChip('rest')}</div>
      <p class="numbers">${formatBytes(unlistedBytes(report))} · ${formatShare(unlistedBytes(report), report.totalBytes)} of the total</p>
      <p>The scan lists its 50 largest buckets one by one. Everything else it counted adds up to this tile.</p>
    </div>`;
  }
  const item = findCandidate(state, path);
  if (!item) return html`<div class="inspector empty" data-testid="inspector"><p class="muted">This item is no longer listed.</p></div>`;
  const ex = explain(state, item);
  return html`<div class="inspector" data-testid="inspector">
    <div class="inspector-head"><h3>${item.label}</h3>${kindChip(ex.kind)}</div>
    <p class="path inspector-path">${pathText(item.path)}</p>
    <p class="numbers">${formatBytes(item.bytes)} · ${formatFilesOf(item)} · ${formatShare(item.bytes, report.totalBytes)} of the total</p>
    <div class="explain"><h4>What it is</h4><p>${ex.what}</p><h4>If it goes</h4><p>${ex.ifGone}</p></div>
    ${movabilityView(state, item)}
    <div class="inspector-actions">${pickButton(state, actions, item)}</div>
  </div>`;
}
