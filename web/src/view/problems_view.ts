import { html, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { ScanError } from '../types';
import { CANCELLED_REASON, groupProblems, isEntryLimitReason } from '../problems';
import { formatCountOf } from '../format';
import { displayPath } from '../paths';
import { homeOf } from '../state';

const REASON_WORDS: Record<string, string> = {
  'skipped by safe scan scope': 'Left out on purpose: private or system data the scan does not read.',
  'could not measure skipped directory': 'Meant to be sized in one go, but the disk-usage tool could not size it.',
  'path does not exist': 'The location could not be read at all.',
  [CANCELLED_REASON]: 'Where the scan was when you cancelled it.',
};

function explainReason(reason: string): string {
  if (isEntryLimitReason(reason)) return 'Where the scan stopped because it reached its limit of files and folders.';
  if (/os error (1|13)\)$/.test(reason)) return 'macOS did not let the scan read these; Full Disk Access may help. Its own words:';
  if (/\(os error \d+\)$/.test(reason)) return 'The system could not read these. Its own words:';
  return REASON_WORDS[reason] ?? 'The application gave this reason:';
}

function list(title: string, problems: ScanError[], home: string, testid: string, emptyText: string): TemplateResult {
  const groups = groupProblems(problems);
  return html`<div class="problem-list" data-testid=${testid}>
    <h3>${title} <span class="count">${problems.length}</span></h3>
    ${groups.length === 0 ? html`<p class="muted small">${emptyText}</p>` : ''}
    ${groups.map((g) => html`<details class="problem-group">
      <summary><span class="reason"><span class="plain">${explainReason(g.reason)}</span>
        <span class="app-message">${g.reason}</span></span> <span class="muted">${formatCountOf(g.items.length, 'path')}</span></summary>
      <ul>${g.items.map((p) => html`<li><span class="path">${displayPath(home, p.path)}</span>
        ${p.reason !== g.reason ? html`<span class="item-reason app-message">${p.reason}</span>` : ''}</li>`)}</ul>
    </details>`)}
  </div>`;
}

export function problemsView(state: AppState): TemplateResult | string {
  const report = state.report;
  if (!report) return '';
  const home = homeOf(state);
  return html`<section class="card problems" aria-labelledby="problems-title">
    <div class="section-head"><h2 id="problems-title">Skipped and unreadable</h2>
      <p class="muted small">Grouped by reason. Open a group to see each path.</p></div>
    <div class="problem-columns">
      ${list('Skipped', report.skipped, home, 'skipped', 'Nothing was skipped.')}
      ${list('Errors', report.errors, home, 'errors', 'No errors.')}
    </div>
  </section>`;
}
