import { html, nothing, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import { MAX_TRASH_ITEMS } from '../config';
import { selectionBytes } from '../selection';
import { formatBytes, formatCountOf } from '../format';
import { displayPath } from '../paths';
import { homeOf } from '../state';
import { icons } from './common';
import { spaceTag } from './inspector';
import { tileName } from '../model';
import { spaceClass } from '../space';
import { showsPrevious } from '../state';
import type { Candidate } from '../selection';

export function trayView(state: AppState, actions: Actions): TemplateResult | typeof nothing {
  if (!state.report) return nothing;
  const sel = state.selection;
  const waiting = showsPrevious(state);
  const tag = (c: Candidate) => spaceTag(state, c);
  return html`<section class="tray" aria-label="Picked for the Trash" data-testid="tray">
    <div class="tray-inner">
      <div class="tray-text">
        <p><strong>${sel.length} of ${MAX_TRASH_ITEMS} picked</strong>${sel.length ? html` · ${formatBytes(selectionBytes(sel))}` : ''}</p>
        <p class="muted small" id="selection-limit" role="status">${state.selectionNote ?? (waiting
          ? 'Moving waits for the new scan to finish.'
          : sel.length ? html`${sel.map((c, i) => html`${i ? ', ' : ''}${tileName(homeOf(state), c)} ${tag(c)}`)}`
          : `Pick up to ${MAX_TRASH_ITEMS} items marked as movable. Nothing happens until you confirm.`)}</p>
      </div>
      <div class="tray-actions">
        ${/* In a low window the scan panel is out of sight; this keeps scanning and stopping one click away. */ ''}
        <button id="tray-scan" class="button secondary small" type="button" ?disabled=${state.connection !== 'connected' || state.scan.phase === 'cancelling'}
          @click=${() => actions.scanOrCancel()}>${state.scan.phase === 'cancelling' ? 'Stopping…' : waiting ? 'Stop scan' : 'Rescan'}</button>
        <button id="tray-review" class="button primary" type="button" ?disabled=${sel.length === 0 || state.connection !== 'connected' || waiting}
          @click=${() => actions.reviewSelection()}>${icons.trash} Review and move to Trash…</button>
      </div>
    </div>
  </section>`;
}

/** The two kinds of space in a total, named apart: "14.5 GB rebuilt automatically, 3.2 GB of your files". */
function split(state: AppState, items: readonly Candidate[]): TemplateResult | string {
  const home = homeOf(state);
  const rebuilt = items.filter((i) => spaceClass(home, i) === 'rebuilt');
  const yours = items.filter((i) => spaceClass(home, i) === 'review');
  if (!rebuilt.length || !yours.length) return '';
  return html`<span class="split muted small">${formatBytes(selectionBytes(rebuilt))} rebuilt automatically,
    ${formatBytes(selectionBytes(yours))} of your files</span>`;
}

function trapFocus(e: KeyboardEvent, actions: Actions): void {
  if (e.key === 'Escape') {
    e.preventDefault();
    actions.closeDialog();
    return;
  }
  if (e.key !== 'Tab') return;
  const focusable = Array.from((e.currentTarget as HTMLElement).querySelectorAll<HTMLElement>('button:not([disabled])'));
  if (focusable.length === 0) return;
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  if (e.shiftKey && document.activeElement === first) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && document.activeElement === last) {
    e.preventDefault();
    first.focus();
  }
}

export function dialogView(state: AppState, actions: Actions): TemplateResult | typeof nothing {
  const d = state.dialog;
  if (!d) return nothing;
  const home = homeOf(state);
  const total = selectionBytes(d.items);
  let body: TemplateResult;
  if (d.stage === 'done') {
    const movedCount = d.outcomes.filter((o) => o.ok).length;
    body = html`<h2 id="dialog-title">${movedCount === d.outcomes.length ? 'Moved to the Trash' : `${movedCount} of ${d.outcomes.length} moved to the Trash`}</h2>
      <p id="dialog-desc">${movedCount ? 'The totals and the map now leave out what was moved. The space comes back when you empty the Trash.' : 'Nothing changed on disk.'}</p>
      <ul class="outcomes" data-testid="outcomes">${d.outcomes.map((o) => html`<li class=${o.ok ? 'ok' : 'refused'}>
        ${o.ok ? icons.check : icons.cross}
        <span><span class="label">${tileName(homeOf(state), o.item)}</span> <span class="muted">${formatBytes(o.item.bytes)}</span>
          ${o.ok ? html`<span class="outcome-text">In the Trash</span>`
            : html`<span class="outcome-text">Not moved: <span class="app-message">${o.error}</span></span>`}</span></li>`)}</ul>
      <div class="dialog-actions"><button class="button primary" type="button" data-autofocus @click=${() => actions.closeDialog()}>Done</button></div>`;
  } else if (d.stage === 'failed') {
    body = html`<h2 id="dialog-title">Nothing was moved</h2>
      <p id="dialog-desc">The application answered:</p>
      <p class="app-message error-text" role="alert" data-testid="move-error">${d.error}</p>
      <div class="dialog-actions"><button class="button primary" type="button" data-autofocus @click=${() => actions.closeDialog()}>Close</button></div>`;
  } else {
    body = html`<h2 id="dialog-title">Move ${formatCountOf(d.items.length, 'item')} to the Trash?</h2>
      <p id="dialog-desc">They go to the Trash, not away for good: until you empty the Trash you can put them back from there,
        and the space comes back only when you empty it.</p>
      <ul class="confirm-list">${d.items.map((i) => html`<li><span><span class="label">${tileName(homeOf(state), i)} ${spaceTag(state, i)}</span>
        <span class="path small">${displayPath(home, i.path)}</span></span><span class="num">${formatBytes(i.bytes)}</span></li>`)}
        <li class="total"><span>Together${split(state, d.items)}</span><span class="num">${formatBytes(total)}</span></li></ul>
      <p class="muted small">The application checks each item again before it moves it, and may refuse one.</p>
      <div class="dialog-actions">
        <button class="button secondary" type="button" data-autofocus ?disabled=${d.stage === 'moving'} @click=${() => actions.closeDialog()}>Keep them</button>
        <button class="button danger" type="button" ?disabled=${d.stage === 'moving'} @click=${() => actions.confirmMove()}>
          ${d.stage === 'moving' ? 'Moving…' : html`${icons.trash} Move to Trash`}</button>
      </div>`;
  }
  return html`<div class="scrim" @click=${(e: Event) => { if (e.target === e.currentTarget) actions.dismissDialog(); }}>
    <div class="dialog" role=${d.stage === 'confirm' || d.stage === 'moving' ? 'alertdialog' : 'dialog'} aria-modal="true"
      aria-labelledby="dialog-title" aria-describedby="dialog-desc" aria-busy=${d.stage === 'moving' ? 'true' : 'false'}
      @keydown=${(e: KeyboardEvent) => trapFocus(e, actions)}>${body}</div>
  </div>`;
}
