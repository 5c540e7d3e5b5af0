import { html, nothing, type TemplateResult } from 'lit-html';
import { guard } from 'lit-html/directives/guard.js';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import type { ScanError } from '../types';
import { CANCELLED_REASON, isEntryLimitReason, knownGroups, reasonKey, type ProblemGroup } from '../problems';
import { formatCount, formatCountOf } from '../format';
import { displayPath, relativeParts } from '../paths';
import { homeOf } from '../state';
import { virtualRows } from './virtual_rows';

/** Rows an opened group shows before "Show all". */
export const PROBLEM_ROWS = 200;

const SCOPE_REASON = 'skipped by safe scan scope';

const REASON_WORDS: Record<string, string> = {
  [SCOPE_REASON]: 'Left out on purpose and not in the totals: private data of macOS and apps, and hidden folders of tools that this app does not read.',
  'could not measure skipped directory': 'Meant to be sized in one go, but the disk-usage tool could not size it. Not in the totals.',
  'path does not exist': 'The location could not be read at all.',
  [CANCELLED_REASON]: 'Where the scan was when you cancelled it.',
};

function explainReason(reason: string): string {
  if (isEntryLimitReason(reason)) return 'Where the scan stopped because it reached its limit of files and folders.';
  if (/os error (1|13)\)$/.test(reason)) return 'macOS did not let the scan read these; Full Disk Access may help. Its own words:';
  if (/\(os error \d+\)$/.test(reason)) return 'The system could not read these. Its own words:';
  return REASON_WORDS[reason] ?? 'The application gave this reason:';
}

/** What a folder left out by the scope is: a tool's hidden folder, or private data. */
function scopeNote(home: string, path: string): string {
  const parts = relativeParts(home, path);
  if (parts && parts.length > 0 && parts[0].startsWith('.')) return 'hidden tool folder, not read';
  return 'private data, not read';
}

/** Numbers in a path compare by value, so that "vault 2" comes before "vault 10". */
const naturalKey = (path: string) => path.replace(/\d+/g, (d) => d.padStart(20, '0'));

const byPath = new WeakMap<readonly ScanError[], ScanError[]>();
function sortedByPath(items: readonly ScanError[]): ScanError[] {
  let sorted = byPath.get(items);
  if (!sorted) {
    const keyed = items.map((item) => ({ item, key: naturalKey(item.path) }));
    keyed.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
    sorted = keyed.map((k) => k.item);
    byPath.set(items, sorted);
  }
  return sorted;
}

function groupRows(g: ProblemGroup, home: string, shown: number, key: string, actions: Actions): TemplateResult {
  const sorted = sortedByPath(g.items);
  const end = Math.min(shown, sorted.length);
  const scope = g.reason === SCOPE_REASON;
  // Past the first rows only those in view are in the document (a group can hold tens of thousands),
  // so each row says its place in the whole list.
  const virtual = end > PROBLEM_ROWS;
  const row = (p: ScanError, i: number) => html`<li aria-posinset=${virtual ? i + 1 : nothing} aria-setsize=${virtual ? end : nothing}>
      <span class="path">${displayPath(home, p.path)}</span>
      ${scope ? html`<span class="item-reason">${scopeNote(home, p.path)}</span>`
        : reasonKey(p) !== g.reason ? html`<span class="item-reason app-message">${p.reason}</span>` : ''}</li>`;
  if (virtual) {
    return html`<div class="virtual-rows" role="group" tabindex="0" aria-label=${`${formatCountOf(end, 'path')}: ${g.reason}`}
      ${virtualRows(end === sorted.length ? sorted : sorted.slice(0, end), row)}></div>`;
  }
  return html`<ul>${sorted.slice(0, end).map(row)}</ul>
    ${g.items.length > shown ? html`<button type="button" class="button secondary small show-all"
      @click=${(e: Event) => {
        // The button goes with the click; the list it opens takes the focus.
        const group = (e.currentTarget as HTMLElement).closest('details');
        actions.showAllProblems(key, g.items.length);
        requestAnimationFrame(() => group?.querySelector<HTMLElement>('.virtual-rows')?.focus());
      }}>Show all ${formatCount(g.items.length)}</button>` : ''}`;
}

function list(title: string, problems: ScanError[], state: AppState, actions: Actions, testid: string, emptyText: string): TemplateResult {
  const groups = knownGroups(problems);
  const home = homeOf(state);
  if (!groups) {
    return html`<div class="problem-list" data-testid=${testid}>
      <h3>${title} <span class="count">${formatCount(problems.length)}</span></h3>
      <p class="muted small">Sorting ${formatCount(problems.length)} paths by reason…</p></div>`;
  }
  return html`<div class="problem-list" data-testid=${testid}>
    <h3>${title} <span class="count">${formatCount(problems.length)}</span></h3>
    ${groups.length === 0 ? html`<p class="muted small">${emptyText}</p>` : ''}
    ${groups.map((g) => {
      const key = `${testid}\u0000${g.reason}`;
      const shown = state.openProblems[key];
      // Rows are drawn only for an open group: a report can list tens of thousands.
      return html`<details class="problem-group" ?open=${shown !== undefined}
        @toggle=${(e: Event) => actions.toggleProblems(key, (e.currentTarget as HTMLDetailsElement).open)}>
        <summary><span class="reason"><span class="plain">${explainReason(g.reason)}</span>
          <span class="app-message">${g.reason}</span></span> <span class="muted">${formatCountOf(g.items.length, 'path')}</span></summary>
        ${shown !== undefined ? groupRows(g, home, shown, key, actions) : ''}
      </details>`;
    })}
  </div>`;
}

export function problemsView(state: AppState, actions: Actions): unknown {
  const report = state.report;
  if (!report) return '';
  return guard([report, state.openProblems, homeOf(state), state.problemsGrouped], () => html`<section class="card problems" aria-labelledby="problems-title">
    <div class="section-head"><h2 id="problems-title" tabindex="-1">Skipped and unreadable</h2>
      <p class="muted small">Grouped by reason. Open a group to see each path.</p></div>
    <div class="problem-columns">
      ${list('Skipped', report.skipped, state, actions, 'skipped', 'Nothing was skipped.')}
      ${list('Errors', report.errors, state, actions, 'errors', 'No errors.')}
    </div>
  </section>`);
}
