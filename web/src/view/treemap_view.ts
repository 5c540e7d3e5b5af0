import { html, nothing, type TemplateResult } from 'lit-html';
import { classMap } from 'lit-html/directives/class-map.js';
import { styles } from './inline_style';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import {
  bucketEntries, chainName, mapTiles, neighbour, tileId, treeNode, zoomTrail, type Direction, type MapEntry, type Tile,
} from '../treemap';
import { KINDS, KIND_ORDER, type BucketKind } from '../buckets';
import { formatBytes, formatCountOf, formatFilesOf } from '../format';
import { homeOf, showsPrevious } from '../state';
import { isSelected } from '../selection';
import { predictApproval } from '../approval';
import { displayPath, lastComponent } from '../paths';
import { fileType, isPartlyCounted, lengthNote } from '../space';
import { inspectorView } from './inspector';
import { folderListView } from './folder_list';

/** What a tile is, in words: its kind, or a file's own type. */
function tileKindWords(t: Tile): string {
  if (t.rest) return KINDS.rest.title;
  if (t.nature === 'file') return fileType(t.item.path);
  return KINDS[t.kind].title;
}

function sizeWords(home: string, t: Tile): string {
  const size = formatBytes(t.item.bytes);
  return t.nature === 'folder' && isPartlyCounted(home, t.item.path) ? `at least ${size}` : size;
}

/** Starts with the words the tile shows (name, then size), so speech and sight agree. */
function tileLabel(state: AppState, t: Tile): string {
  const parts = [t.name, sizeWords(homeOf(state), t), tileKindWords(t)];
  if (t.name !== t.item.label && t.nature) parts.push(t.item.label);
  if (t.nature === 'folder') parts.push(formatFilesOf(t.item));
  if (t.rest && t.item.files > 0) parts.push(`${formatCountOf(t.item.files, 'item')} too small to list`);
  if (t.merged) parts.push('each too small to draw');
  if (t.opens) parts.push('press Enter to see what is inside');
  if (t.nature && isSelected(state.selection, t.item.path)) parts.push('picked for the Trash');
  return parts.join(', ');
}

// Names are drawn only where they fit whole, measured in the tile's own font; a
// smaller font is tried before the name is left to the tooltip.
let measurer: CanvasRenderingContext2D | null | undefined;
let family = '';
const measured = new Map<string, number>();

function textWidth(text: string, font: string): number {
  if (measurer === undefined) {
    measurer = typeof document !== 'undefined' ? document.createElement('canvas').getContext('2d') : null;
    family = typeof document !== 'undefined' ? getComputedStyle(document.body).fontFamily : '';
  }
  if (!measurer) return text.length * 7.5;
  const key = `${font}\u0000${text}`;
  let width = measured.get(key);
  if (width === undefined) {
    measurer.font = `${font} ${family}`;
    width = Math.ceil(measurer.measureText(text).width);
    if (measured.size > 2000) measured.clear();
    measured.set(key, width);
  }
  return width;
}

interface Fit {
  compact: boolean;
  /** A tall narrow tile carries its name turned upright. */
  vertical?: boolean;
  name: boolean;
  /** The name wraps onto a second line instead of ending in an ellipsis. */
  twoLines: boolean;
  size: boolean;
}

/** Fewer letters than this before the ellipsis say nothing; such a name is left to the tooltip. */
const LEAST_LETTERS = 4;

/** Whether a name can be drawn in a width: whole, or cut after at least a few letters. */
function nameFits(name: string, font: string, room: number): boolean {
  const least = name.length <= LEAST_LETTERS + 1 ? name : `${name.slice(0, LEAST_LETTERS)}…`;
  return textWidth(least, font) <= room;
}

/**
 * Tiles from 18 px high carry their name, cut with an ellipsis when it is longer
 * (never to fewer than four letters, never broken inside a word); the size follows
 * when there is room. A folder drawn with its contents has one line: name, then size.
 */
function fitOf(t: Tile, size: string): Fit {
  const none = { compact: false, name: false, twoLines: false, size: false };
  if (t.header) {
    const room = t.width - 12;
    const name = nameFits(t.name, '600 11px', room);
    return { compact: true, name, twoLines: false, size: name && textWidth(`${t.name} ${size}`, '600 11px') <= room };
  }
  if (t.height < 16 || t.width < 16) return none;
  const compact = t.height < 30 || t.width < 64;
  const pad = compact ? 9 : 16;
  const font = compact ? '600 10.5px' : '600 12px';
  if (!nameFits(t.name, font, t.width - pad)) {
    const upright = t.width >= 16 && t.height > t.width * 1.3 && nameFits(t.name, '600 10.5px', t.height - 10);
    return upright ? { compact: true, vertical: true, name: true, twoLines: false, size: false } : none;
  }
  if (t.height < 18) return none;
  const nameWidth = textWidth(t.name, font);
  const lineHeight = compact ? 13 : 15;
  const top = compact ? 4 : 10;
  const sizeFits = textWidth(size, compact ? '400 10px' : '400 11.5px') + pad <= t.width;
  // Only names of several words wrap, and only where every word fits its line.
  const words = t.name.trim().split(/\s+/);
  const twoLines = nameWidth + pad > t.width && words.length > 1 && words.every((w) => textWidth(w, font) + pad <= t.width)
    && t.height >= top + 2 * lineHeight + (sizeFits ? lineHeight : 0);
  const lines = twoLines ? 2 : 1;
  return { compact, name: true, twoLines, size: sizeFits && t.height >= top + (lines + 1) * lineHeight };
}

function tileContent(t: Tile, fit: Fit, size: string): TemplateResult | typeof nothing {
  if (!fit.name) return nothing;
  // The space between the two keeps the visible words apart, as the tile's name says them.
  return html`<span class="tile-name">${t.name}</span> ${fit.size ? html`<span class="tile-size">${size}</span>` : ''}`;
}

const ARROWS: Record<string, Direction> = { ArrowRight: 'right', ArrowLeft: 'left', ArrowUp: 'up', ArrowDown: 'down' };

function onKeys(e: KeyboardEvent, state: AppState, tiles: Tile[], actions: Actions): void {
  const buttons = Array.from((e.currentTarget as HTMLElement).querySelectorAll<HTMLButtonElement>('button.tile'));
  const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
  let next = -1;
  if (e.key in ARROWS) next = at < 0 ? 0 : neighbour(tiles, at, ARROWS[e.key]);
  else if (e.key === 'Home') next = 0;
  else if (e.key === 'End') next = tiles.length - 1;
  else if (e.key === 'Backspace' && state.past.length > 0) {
    e.preventDefault();
    actions.back();
    return;
  } else if (e.key === 'Escape' && state.zoom !== null) {
    e.preventDefault();
    actions.zoom(parentOf(state));
    return;
  } else if (e.key === 'Enter' && at >= 0) {
    e.preventDefault();
    activate(state, tiles[at], actions, true);
    return;
  }
  if (e.key in ARROWS || e.key === 'Home' || e.key === 'End') e.preventDefault();
  if (next >= 0) buttons[next]?.focus();
}

/** A click shows the details, or opens a folder the report lists files in; Enter on a movable item picks it. */
function activate(state: AppState, t: Tile, actions: Actions, byKeyboard: boolean): void {
  const id = tileId(t);
  if (t.opens) {
    actions.zoom(id);
    return;
  }
  actions.inspect(id);
  if (byKeyboard && t.nature && predictApproval(homeOf(state), t.item.path, t.nature).approvable) {
    actions.toggle({ ...t.item, nature: t.nature });
  }
}

function legend(entries: MapEntry[], state: AppState, actions: Actions): TemplateResult {
  const sums = new Map<BucketKind, number>();
  for (const e of entries) sums.set(e.kind, (sums.get(e.kind) ?? 0) + e.item.bytes);
  const filter = state.kindFilter;
  return html`<ul class="legend" aria-label="Kinds; choose one to show only that kind">
    ${KIND_ORDER.filter((k) => sums.has(k) && k !== 'rest').map((k) => html`<li>
      <button type="button" class="legend-item kind-${k} ${filter && filter !== k ? 'dimmed' : ''}" aria-pressed=${filter === k ? 'true' : 'false'}
        title=${KINDS[k].hint} @click=${() => actions.filterKind(k)}>
        <span class="swatch" aria-hidden="true"></span>${KINDS[k].title} <span class="legend-size">${formatBytes(sums.get(k) ?? 0)}</span></button></li>`)}
    ${filter ? html`<li><button type="button" class="legend-item show-all" @click=${() => actions.filterKind(null)}>Show every kind</button></li>` : ''}
  </ul>`;
}

/** Fills the tooltip from the tile under the pointer; drawn outside lit so pointer moves never re-render the page. */
function moveTooltip(e: PointerEvent, byId: Map<string, Tile>, state: AppState): void {
  const box = e.currentTarget as HTMLElement;
  const tip = box.querySelector<HTMLElement>('.map-tooltip');
  if (!tip) return;
  const button = (e.target as Element | null)?.closest?.('button.tile');
  const tile = button ? byId.get(button.getAttribute('data-path') ?? '\u0000') : undefined;
  if (!tile) {
    tip.hidden = true;
    return;
  }
  const home = homeOf(state);
  const id = tileId(tile);
  if (tip.dataset.for !== id) {
    tip.dataset.for = id;
    const [name, numbers, where] = Array.from(tip.children) as HTMLElement[];
    name.textContent = tile.name;
    const note = tile.nature === 'file' ? lengthNote(tile.item.path) : null;
    numbers.textContent = `${sizeWords(home, tile)}${note ? ` ${note}` : ''} · ${tileKindWords(tile)}`;
    where.textContent = tile.merged ? tile.merged.map((i) => i.label).join(', ')
      : tile.rest ? 'Not listed one by one' : displayPath(home, tile.item.path);
  }
  tip.hidden = false;
  const rect = box.getBoundingClientRect();
  const x = e.clientX - rect.left;
  const y = e.clientY - rect.top;
  const w = tip.offsetWidth;
  const h = tip.offsetHeight;
  const left = x + 14 + w > rect.width ? Math.max(0, x - 14 - w) : x + 14;
  const top = y + 16 + h > rect.height ? Math.max(0, y - 12 - h) : y + 16;
  tip.style.transform = `translate(${Math.round(left)}px, ${Math.round(top)}px)`;
}

function hideTooltip(e: Event): void {
  const tip = (e.currentTarget as HTMLElement).querySelector<HTMLElement>('.map-tooltip');
  if (tip) tip.hidden = true;
}

/** The folder one level up from the one shown: the previous step of the trail, or the whole home. */
function parentOf(state: AppState): string | null {
  if (!state.report || state.zoom === null) return null;
  const trail = zoomTrail(state.report, homeOf(state), state.zoom);
  return trail.length > 1 ? trail[trail.length - 2] : null;
}

/** A trail step's name: the folders from the step before it, so a chain of lone folders reads "Data/vms/0/data". */
function stepName(home: string, before: string | null, path: string): string {
  const from = (before ?? home).replace(/\/+$/, '');
  const names = (path.startsWith(`${from}/`) ? path.slice(from.length + 1) : lastComponent(path)).split('/');
  const start = path.split('/').slice(0, -names.length);
  return chainName(home, names.map((name, i) => ({ name, path: [...start, ...names.slice(0, i + 1)].join('/') })));
}

/** What a view is called in words: the folder, the kind shown, or the home. */
function viewName(view: { zoom: string | null; kindFilter: BucketKind | null }): string {
  if (view.zoom !== null) return lastComponent(view.zoom);
  return view.kindFilter ? `only ${KINDS[view.kindFilter].title.toLowerCase()}` : 'your whole home';
}

function breadcrumb(state: AppState, actions: Actions): TemplateResult {
  const home = homeOf(state);
  const previous = state.past[state.past.length - 1];
  const back = html`<button type="button" class="button secondary small back" ?disabled=${!previous} @click=${() => actions.back()}
    aria-keyshortcuts="Backspace" title=${previous ? `Back to ${viewName(previous)}` : 'Nothing to go back to'}>← Back</button>`;
  if (state.zoom === null || !state.report) {
    return html`<nav class="crumbs" aria-label="Map location"><ol><li aria-current="location">Home</li></ol>${back}</nav>`;
  }
  const trail = zoomTrail(state.report, home, state.zoom);
  const up = parentOf(state);
  return html`<nav class="crumbs" aria-label="Map location"><ol>
      <li><button type="button" class="link" @click=${() => actions.zoom(null)}>Home</button></li>
      ${trail.slice(0, -1).map((p, i) => html`<li><button type="button" class="link" @click=${() => actions.zoom(p)}>${stepName(home, i > 0 ? trail[i - 1] : null, p)}</button></li>`)}
      <li aria-current="location">${stepName(home, trail.length > 1 ? trail[trail.length - 2] : null, state.zoom)}</li></ol>
    ${back}
    <button type="button" class="button secondary small up" @click=${() => actions.zoom(up)}
      aria-keyshortcuts="Escape" title=${up ? `Up to ${lastComponent(up)}` : 'Up to the whole home'}>↑ Up</button></nav>`;
}

export function treemapView(state: AppState, actions: Actions): TemplateResult | string {
  const report = state.report;
  if (!report) return '';
  const home = homeOf(state);
  const { width, height } = state.treemapSize;
  const all = bucketEntries(report, home);
  const tiles = mapTiles(report, home, state.zoom, state.zoom !== null ? null : state.kindFilter, width, height);
  const wholeFolder = state.zoom !== null && treeNode(report, state.zoom) !== null;
  const byId = new Map(tiles.map((t) => [tileId(t), t]));
  const focusPath = state.inspected !== null && byId.has(state.inspected) ? state.inspected : tiles[0] ? tileId(tiles[0]) : null;
  const previous = showsPrevious(state);
  return html`<section class="card map-section ${previous ? 'previous' : ''}" aria-labelledby="map-title">
    <div class="section-head"><h2 id="map-title" tabindex="-1">Where the space goes</h2>
      <p class="muted small">${state.zoom === null ? 'Sized by space, coloured by kind. Click a folder such as Downloads to see what is inside.'
        : wholeFolder ? 'Everything in this folder, its largest folders and files first. Click a folder to go further down.'
        : 'Its largest files, and the rest of the folder as one tile.'}</p></div>
    ${breadcrumb(state, actions)}
    <div class="map-layout">
      <div class="map-column">
        <div id="treemap-box" class="treemap" role="group"
          aria-label=${`Storage map of ${state.zoom !== null ? lastComponent(state.zoom) : 'your home folder'}, largest first. Arrow keys move between neighbouring tiles; Enter opens a folder or picks an item; Backspace goes back to the view before${state.zoom !== null ? '; Escape goes up one folder' : ''}.`}
          @keydown=${(e: KeyboardEvent) => onKeys(e, state, tiles, actions)}
          @pointermove=${(e: PointerEvent) => moveTooltip(e, byId, state)} @pointerleave=${hideTooltip}>
          ${tiles.map((t) => {
            const id = tileId(t);
            const size = sizeWords(home, t);
            const fit = fitOf(t, size);
            return html`${t.header ? html`<div class="frame kind-${t.kind}" aria-hidden="true"
                ${styles({ left: `${t.x}px`, top: `${t.y}px`, width: `${t.width}px`, height: `${t.height}px` })}></div>` : nothing}
              <button type="button" class=${classMap({ tile: true, [`kind-${t.kind}`]: true, tiny: !fit.name, compact: fit.compact,
                'two-lines': fit.twoLines, vertical: fit.vertical === true, zoomable: t.opens, head: t.header > 0,
                picked: t.nature !== null && isSelected(state.selection, id), inspected: id === state.inspected })}
              ${styles({ left: `${t.x}px`, top: `${t.y}px`, width: `${t.width}px`, height: `${t.header || t.height}px` })}
              tabindex=${id === focusPath ? '0' : '-1'} aria-label=${tileLabel(state, t)} data-path=${id}
              @focus=${() => actions.inspect(id)} @click=${() => activate(state, t, actions, false)}>
              ${tileContent(t, fit, size)}
            </button>`;
          })}
          ${tiles.length === 0 && width > 0 ? html`<p class="muted treemap-empty">Nothing was counted.</p>` : ''}
          <div class="map-tooltip" aria-hidden="true" hidden><strong></strong><span></span><span class="path"></span></div>
        </div>
        ${legend(all, state, actions)}
      </div>
      ${inspectorView(state, actions)}
    </div>
    ${folderListView(state, actions)}
  </section>`;
}
