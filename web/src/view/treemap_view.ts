import { html, type TemplateResult } from 'lit-html';
import { classMap } from 'lit-html/directives/class-map.js';
import { styleMap } from 'lit-html/directives/style-map.js';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import { layoutTreemap, type Tile } from '../treemap';
import { KINDS, KIND_ORDER, type BucketKind } from '../buckets';
import { formatBytes, formatFilesOf } from '../format';
import { homeOf } from '../state';
import { isSelected } from '../selection';
import { inspectorView } from './inspector';

function tileLabel(tile: Tile): string {
  const what = tile.rest ? 'Smaller buckets together' : `${tile.item.label}, ${KINDS[tile.kind].title}`;
  const files = tile.rest ? '' : `, ${formatFilesOf(tile.item)}`;
  return `${what}, ${formatBytes(tile.item.bytes)}${files}`;
}

function onKeys(e: KeyboardEvent, tiles: Tile[], actions: Actions): void {
  const keys: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
  const buttons = Array.from((e.currentTarget as HTMLElement).querySelectorAll<HTMLButtonElement>('button.tile'));
  const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
  let next = -1;
  if (e.key in keys) next = Math.min(tiles.length - 1, Math.max(0, at + keys[e.key]));
  else if (e.key === 'Home') next = 0;
  else if (e.key === 'End') next = tiles.length - 1;
  else if (e.key === 'Escape') actions.hover(null);
  if (next < 0) return;
  e.preventDefault();
  buttons[next]?.focus();
}

function legend(tiles: Tile[]): TemplateResult {
  const sums = new Map<BucketKind, number>();
  for (const t of tiles) sums.set(t.kind, (sums.get(t.kind) ?? 0) + t.item.bytes);
  return html`<ul class="legend" aria-label="Colours by kind">
    ${KIND_ORDER.filter((k) => sums.has(k)).map((k) => html`<li class="kind-${k}" title=${KINDS[k].hint}>
      <span class="swatch" aria-hidden="true"></span>${KINDS[k].title} <span class="muted">${formatBytes(sums.get(k) ?? 0)}</span></li>`)}
  </ul>`;
}

export function treemapView(state: AppState, actions: Actions): TemplateResult | string {
  const report = state.report;
  if (!report) return '';
  const { width, height } = state.treemapSize;
  const tiles = layoutTreemap(report, homeOf(state), width, height);
  const focusPath = tiles.some((t) => (t.rest ? '' : t.item.path) === state.inspected) ? state.inspected : tiles[0] ? (tiles[0].rest ? '' : tiles[0].item.path) : null;
  return html`<section class="card map-section" aria-labelledby="map-title">
    <div class="section-head"><h2 id="map-title">Where the space goes</h2>
      <p class="muted small">Each tile is a storage bucket, sized by bytes and coloured by kind.</p></div>
    <div class="map-layout">
      <div class="map-column">
        <div id="treemap-box" class="treemap" role="group" aria-label="Storage map, largest buckets first. Use the arrow keys to move between tiles."
          @keydown=${(e: KeyboardEvent) => onKeys(e, tiles, actions)} @mouseleave=${() => actions.hover(null)}>
          ${tiles.map((t) => {
            const path = t.rest ? '' : t.item.path;
            const big = t.width > 74 && t.height > 40;
            const small = t.width > 44 && t.height > 20;
            return html`<button type="button" class=${classMap({ tile: true, [`kind-${t.kind}`]: true, picked: !t.rest && isSelected(state.selection, path), inspected: path === state.inspected })}
              style=${styleMap({ left: `${t.x}px`, top: `${t.y}px`, width: `${t.width}px`, height: `${t.height}px` })}
              tabindex=${path === focusPath ? '0' : '-1'} aria-label=${tileLabel(t)} data-path=${path}
              @focus=${() => actions.inspect(path)} @click=${() => actions.inspect(path)}
              @mouseenter=${() => actions.hover(path)}>
              ${small ? html`<span class="tile-name">${t.item.label}</span>` : ''}
              ${big ? html`<span class="tile-size">${formatBytes(t.item.bytes)}</span>` : ''}
            </button>`;
          })}
          ${tiles.length === 0 && width > 0 ? html`<p class="muted treemap-empty">Nothing was counted.</p>` : ''}
        </div>
        ${legend(tiles)}
      </div>
      ${inspectorView(state, actions)}
    </div>
  </section>`;
}
