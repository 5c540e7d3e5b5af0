import { html, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { styles } from './inline_style';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import type { Candidate } from '../selection';
import { isSelected } from '../selection';
import { MAX_TRASH_ITEMS } from '../config';
import { approvalWords, predictApproval } from '../approval';
import { formatBytes, formatCount, formatShare } from '../format';
import { tileName, treeNode } from '../model';
import { parentDisplay, displayPath } from '../paths';
import { sortItems, type SortKey, type SortState } from '../sorting';
import { homeOf } from '../state';
import { icons, kindChip } from './common';
import { bucketPart, explain, growthText, movabilityView, sizeText, spaceTag } from './inspector';
import { distinctNames, fileType } from '../space';
import { explainBucket, KINDS } from '../buckets';
import { showsPrevious } from '../state';

type Table = 'dirs' | 'files';

function header(table: Table, key: SortKey, label: string, sort: SortState, actions: Actions, numeric = false): TemplateResult {
  const active = sort.key === key;
  const arrow = active ? (sort.direction === 'ascending' ? '▲' : '▼') : '';
  return html`<th scope="col" class=${numeric ? 'num' : ''} aria-sort=${active ? sort.direction : 'none'}>
    <button type="button" class="sort" @click=${() => actions.sort(table, key)}>${label}<span class="arrow" aria-hidden="true">${arrow}</span></button></th>`;
}

function pickCell(state: AppState, actions: Actions, item: Candidate, name: string): TemplateResult {
  const prediction = predictApproval(homeOf(state), item.path, item.nature);
  const refusal = state.refusals[item.path];
  if (refusal) {
    const words = `The application refused to move it: ${refusal}`;
    return html`<td class="pick"><span class="locked-mark refused" title=${words}>${icons.lock}<span class="visually-hidden">${words}</span></span></td>`;
  }
  if (!prediction.approvable) {
    return html`<td class="pick"><span class="locked-mark" title=${approvalWords(prediction)}>${icons.lock}<span class="visually-hidden">Cannot be moved from here</span></span></td>`;
  }
  const picked = isSelected(state.selection, item.path);
  const full = !picked && state.selection.length >= MAX_TRASH_ITEMS;
  const waiting = showsPrevious(state);
  return html`<td class="pick"><input type="checkbox" .checked=${live(picked)} aria-label=${`Pick ${name} for the Trash`}
    ?disabled=${waiting}
    title=${waiting ? 'Picking waits for the new scan' : full ? `At most ${MAX_TRASH_ITEMS} items at a time` : 'Pick for the Trash'}
    aria-describedby=${full ? 'selection-limit' : ''}
    @change=${() => actions.toggle(item)} /></td>`;
}

function rows(state: AppState, actions: Actions, items: Candidate[], table: Table): TemplateResult[] {
  const report = state.report;
  const total = report ? report.totalBytes : 0;
  const home = homeOf(state);
  const columns = table === 'dirs' ? 6 : 5;
  // An app's folder goes by the app's name, as on its tile, not by its bundle identifier.
  const names = distinctNames(items.map((i) => ({ ...i, label: tileName(home, i) })));
  // Bars compare the rows with each other: the largest row fills its bar.
  const largest = items.reduce((m, i) => Math.max(m, i.bytes), 0) || 1;
  return items.map((item) => {
    const ex = explain(state, item);
    const name = names.get(item.path) ?? item.label;
    const growth = table === 'dirs' ? growthText(state, item.path) : null;
    const open = state.expanded.includes(item.path);
    const part = table === 'dirs' ? bucketPart(state, item) : null;
    const whole = part && report ? treeNode(report, item.path) : null;
    const detailsId = `details-${table}-${items.indexOf(item)}`;
    const where = table === 'dirs' ? displayPath(home, item.path) : parentDisplay(home, item.path);
    return html`<tr class=${isSelected(state.selection, item.path) ? 'picked' : ''} data-path=${item.path}>
        ${pickCell(state, actions, item, name)}
        <td class="name"><button type="button" class="row-name" aria-expanded=${open ? 'true' : 'false'} aria-controls=${detailsId}
            @click=${() => actions.toggleDetails(item.path)}>
            <span class="label">${name}</span><span class="where path">${where}</span></button></td>
        <td class="kind">${table === 'files' ? html`<span class="chip file-type">${fileType(item.path)}</span>` : kindChip(ex.kind)}
          ${spaceTag(state, item)}${growth ? html`<span class="growth" data-testid="growth">${growth}</span>` : ''}
          ${state.refusals[item.path] ? html`<span class="refused-note" data-testid="refused-note">Refused: ${state.refusals[item.path]}</span>` : ''}</td>
        <td class="num size">${sizeText(state, item)}${part ? html`<span class="size-part" title=${part}>of ${formatBytes(whole ? whole.bytes : item.bytes)} in all</span>` : ''}</td>
        ${table === 'dirs' ? html`<td class="num">${item.files === 0 && item.bytes > 0
          ? html`<span title="Sized in one go; its files were not counted one by one">—</span>` : formatCount(item.files)}</td>` : ''}
        <td class="num share"><span class="share-bar" aria-hidden="true"><span ${styles({ width: `${Math.min(100, (item.bytes / largest) * 100)}%` })}></span></span><span class="share-value">${formatShare(item.bytes, total)}</span></td>
      </tr>
      ${open ? html`<tr class="details-row" id=${detailsId}><td></td><td colspan=${columns - 1}>
        ${part ? html`<p data-testid="row-part"><strong>This row's figure:</strong> ${part}.</p>` : ''}
        <p><strong>What it is:</strong> ${ex.what}</p><p><strong>If it goes:</strong> ${ex.ifGone}</p>
        ${movabilityView(state, item)}</td></tr>` : ''}`;
  });
}

export function tablesView(state: AppState, actions: Actions): TemplateResult | string {
  const report = state.report;
  if (!report) return '';
  const tab = state.tab;
  const home = homeOf(state);
  const filter = state.kindFilter;
  const shown = (item: Candidate) => !filter || explain(state, item).kind === filter;
  const dirs = sortItems(report.topDirs, state.sortDirs).map((d): Candidate => ({ ...d, nature: 'folder' })).filter(shown);
  const files = sortItems(report.topFiles, state.sortFiles).map((f): Candidate => ({ ...f, nature: 'file' }))
    .filter((f) => !filter || explainBucket(home, f).kind === filter || explain(state, f).kind === filter);
  const sort = tab === 'dirs' ? state.sortDirs : state.sortFiles;
  const tabButton = (id: Table, label: string, count: number) => html`<button type="button" role="tab" id="tab-${id}"
    aria-selected=${tab === id ? 'true' : 'false'} aria-controls="panel-tables" tabindex=${tab === id ? '0' : '-1'}
    @click=${() => actions.setTab(id)}
    @keydown=${(e: KeyboardEvent) => { if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') { e.preventDefault(); const other: Table = id === 'dirs' ? 'files' : 'dirs'; actions.setTab(other); requestAnimationFrame(() => document.getElementById(`tab-${other}`)?.focus()); } }}>
    ${label} <span class="count">${count}</span></button>`;
  return html`<section class="card tables-section" aria-labelledby="tables-title">
    <a class="skip-link skip-list" href="#problems-title"
      @click=${(e: Event) => { e.preventDefault(); document.getElementById('problems-title')?.focus(); }}>Skip the list</a>
    <div class="section-head">
      <h2 id="tables-title">Largest items</h2>
      <div role="tablist" aria-label="Which list" class="tabs">
        ${tabButton('dirs', 'Folders', dirs.length)}${tabButton('files', 'Files', files.length)}
      </div>
    </div>
    ${filter ? html`<p class="filter-note small">Showing only ${KINDS[filter].title.toLowerCase()}.
      <button type="button" class="link" @click=${() => actions.filterKind(null)}>Show every kind</button></p>` : ''}
    <div id="panel-tables" role="tabpanel" aria-labelledby="tab-${tab}">
      <table class="items" data-testid="table-${tab}">
        <caption class="visually-hidden">${tab === 'dirs' ? 'Largest folders' : 'Largest files'}, sortable by column</caption>
        <thead><tr>
          <th scope="col" class="pick"><span class="visually-hidden">Pick</span></th>
          ${header(tab, 'label', 'Name', sort, actions)}
          <th scope="col">Kind</th>
          ${header(tab, 'bytes', 'Size', sort, actions, true)}
          ${tab === 'dirs' ? header(tab, 'files', 'Files', sort, actions, true) : ''}
          <th scope="col" class="num">Share</th>
        </tr></thead>
        <tbody>${rows(state, actions, tab === 'dirs' ? dirs : files, tab)}</tbody>
      </table>
      ${(tab === 'dirs' ? dirs : files).length === 0 ? html`<p class="muted empty-note">Nothing listed.</p>` : ''}
    </div>
  </section>`;
}
