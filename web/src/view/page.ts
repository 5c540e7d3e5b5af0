import { html, nothing, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import { environmentView } from './environment';
import { scanPanelView } from './scan_panel';
import { summaryView } from './summary';
import { treemapView } from './treemap_view';
import { tablesView } from './tables';
import { dialogView, trayView } from './trash_view';

// The heading names the application and "This application" gives its version; the badge repeats neither.
function connectionBadge(state: AppState): TemplateResult {
  const text = { waiting: 'Connecting…', connected: 'Connected', absent: 'Not connected' }[state.connection];
  return html`<span class="connection ${state.connection}" data-testid="connection"><span class="dot" aria-hidden="true"></span>${text}</span>`;
}

function absentNotice(state: AppState): TemplateResult | typeof nothing {
  if (state.connection !== 'absent') return nothing;
  return html`<section class="banner info notice" role="alert" data-testid="no-interface">
    <p><strong>This page scans your Mac from inside the Vardlune Lite application.</strong>
    Opened in a web browser it has no access to your files, so scanning and moving to the Trash are switched off.
    Open Vardlune Lite to use it.</p></section>`;
}

function intro(state: AppState): TemplateResult | typeof nothing {
  if (state.report) return nothing;
  return html`<section class="card intro" aria-label="How it works">
    <ol class="steps">
      <li><strong>Scan.</strong> The application reads your home folder and shows where the space goes. Nothing changes.</li>
      <li><strong>Look.</strong> Each coloured tile is a folder or a group of files; each says what it is and what happens if it goes.</li>
      <li><strong>Choose.</strong> Pick up to three movable items and confirm. They go to the Trash, where you can still get them back.</li>
    </ol>
  </section>`;
}

export function pageView(state: AppState, actions: Actions): TemplateResult {
  const modal = state.dialog !== null;
  return html`<div class="page" ?inert=${modal} aria-hidden=${modal ? 'true' : 'false'}>
    <a class="skip-link" href="#main">Skip to the scanner</a>
    <header class="top">
      <div class="brand"><span class="logo" aria-hidden="true"></span>
        <h1>Vardlune Lite <span class="subtitle">Storage scanner</span></h1></div>
      <div class="top-right">${connectionBadge(state)}</div>
    </header>
    ${absentNotice(state)}
    <div class="layout">
      <main id="main" class="main" tabindex="-1">
        ${scanPanelView(state, actions)}
        ${intro(state)}
        ${summaryView(state, actions)}
        ${treemapView(state, actions)}
        ${tablesView(state, actions)}
        <div id="problems-host"></div>
        ${environmentView(state, actions)}
      </main>
    </div>
    ${trayView(state, actions)}
    </div>
    ${dialogView(state, actions)}
    <div class="visually-hidden" role="status" aria-live="polite" data-testid="announcer">${state.announcement}</div>`;
}
