import { html, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import { homeOf } from '../state';
import { tileId, viewEntries, type MapEntry } from '../treemap';
import { sortItems, type SortKey } from '../sorting';
import { formatBytes, formatCount, formatShare } from '../format';
import { fileType } from '../space';
import { lastComponent } from '../paths';
import { kindChip } from './common';

/** Rows shown before "Show all": the list stays short beside a map that already shows the largest. */
export const LIST_ROWS = 12;

type Row = MapEntry['item'] & { entry: MapEntry };

function header(key: SortKey, label: string, state: AppState, actions: Actions, numeric = false): TemplateResult {
  const sort = state.sortList;
  const active = sort.key === key;
  return html`<th scope="col" class=${numeric ? 'num' : ''} aria-sort=${active ? sort.direction : 'none'}>
    <button type="button" class="sort" @click=${() => actions.sort('list', key)}>${label}<span class="arrow" aria-hidden="true">${active ? (sort.direction === 'ascending' ? '▲' : '▼') : ''}</span></button></th>`;
}

/** What the map shows, as a list: the opened folder's children with their kind, size, share and files. */
export function folderListView(state: AppState, actions: Actions): TemplateResult | string {
  const report = state.report;
  if (!report) return '';
  const home = homeOf(state);
  const entries = viewEntries(report, home, state.zoom, state.zoom !== null ? null : state.kindFilter).filter((e) => e.item.bytes > 0);
  const whole = entries.reduce((s, e) => s + e.item.bytes, 0);
  const rows = sortItems(entries.map((entry): Row => ({ ...entry.item, label: entry.name, entry })), state.sortList);
  const shown = state.listAll ? rows : rows.slice(0, LIST_ROWS);
  const where = state.zoom !== null ? lastComponent(state.zoom) : 'your home folder';
  return html`<div class="folder-list">
    <table class="items compact-list" data-testid="folder-list">
      <caption>What is in ${where}, ${rows.length === 1 ? '1 item' : `${formatCount(rows.length)} items`}</caption>
      <thead><tr>${header('label', 'Name', state, actions)}<th scope="col">Kind</th>${header('bytes', 'Size', state, actions, true)}
        <th scope="col" class="num">Share</th>${header('files', 'Files', state, actions, true)}</tr></thead>
      <tbody>${shown.map((row) => {
        const e = row.entry;
        const id = tileId(e);
        return html`<tr data-entry=${id} class=${id === state.inspected ? 'inspected' : ''}>
          <td class="name"><button type="button" class="row-name" @click=${() => (e.opens ? actions.zoom(e.item.path) : actions.inspect(id))}>
            <span class="label">${row.label}</span>${e.opens ? html`<span class="visually-hidden">, open</span>` : ''}</button></td>
          <td class="kind">${e.nature === 'file' ? html`<span class="chip file-type">${fileType(e.item.path)}</span>` : kindChip(e.kind)}</td>
          <td class="num size">${formatBytes(e.item.bytes)}</td>
          <td class="num">${formatShare(e.item.bytes, whole)}</td>
          <td class="num">${e.item.files === 0 ? '—' : formatCount(e.item.files)}</td></tr>`;
      })}</tbody>
    </table>
    ${rows.length > shown.length ? html`<button type="button" class="button secondary small" @click=${() => actions.showWholeList()}>Show all ${formatCount(rows.length)}</button>` : ''}
  </div>`;
}
