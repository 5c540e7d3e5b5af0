import { html, nothing, type TemplateResult } from 'lit-html';
import type { ScanEnvironment } from '../types';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import { icons } from './common';

const SCOPE_WORDS: Record<string, string> = {
  current_user_home_auto_scan: 'Your home folder, automatically, within a safe scope',
};
const DELETION_WORDS: Record<string, string> = {
  explicit_confirm_then_move_to_trash_only: 'Only what you confirm, only into the Trash. Nothing is deleted.',
};

function fullDiskAccessCard(state: AppState, actions: Actions): TemplateResult {
  const fda = state.fda;
  const usable = state.connection === 'connected';
  return html`<section class="fda" aria-labelledby="fda-title">
    <h3 id="fda-title">${icons.shield} Let the scan see more of your Library</h3>
    <p>macOS keeps parts of your Library private. With <strong>Full Disk Access</strong> switched on for
      Vardlune Lite, the scan can read more of it. You decide in System Settings; this application never grants it itself.</p>
    <button class="button secondary" type="button" ?disabled=${!usable || fda.pending}
      @click=${() => actions.openFullDiskAccess()}>${fda.pending ? 'Opening System Settings…' : 'Open Full Disk Access settings'}</button>
    <p class="fda-message ${fda.failed ? 'error-text' : ''}" role=${fda.failed ? 'alert' : 'status'}>${fda.message ?? ''}</p>
  </section>`;
}

function aboutCard(state: AppState): TemplateResult {
  const env = state.env;
  if (state.connection === 'waiting') {
    return html`<section class="about" aria-labelledby="about-title" aria-busy="true">
      <h3 id="about-title">This application</h3><p class="muted">Connecting to the application…</p></section>`;
  }
  if (state.connection === 'absent') {
    return html`<section class="about" aria-labelledby="about-title">
      <h3 id="about-title">This application</h3>
      <p class="muted">Not available: this page is open outside Vardlune Lite.</p></section>`;
  }
  if (!env) {
    return html`<section class="about" aria-labelledby="about-title">
      <h3 id="about-title">This application</h3>
      ${state.envError
        ? html`<p class="error-text" role="alert">The application could not describe itself: ${state.envError}</p>`
        : html`<p class="muted">Asking the application…</p>`}</section>`;
  }
  return html`<section class="about" aria-labelledby="about-title">
    <h3 id="about-title">This application</h3>
    <dl class="facts">
      <div><dt>Version</dt><dd>${env.appVersion}</dd></div>
      <div><dt>Home folder</dt><dd class="path">${env.homePath}</dd></div>
      <div><dt>Never reads</dt><dd class="path roots">${env.excludedSystemRoots.join(' ')}</dd></div>
      <div><dt>Scans</dt><dd title=${env.defaultScope}>${SCOPE_WORDS[env.defaultScope] ?? env.defaultScope}</dd></div>
      <div><dt>Removes</dt><dd title=${env.deletionMode}>${DELETION_WORDS[env.deletionMode] ?? env.deletionMode}</dd></div>
    </dl>
  </section>`;
}

function locationsCard(env: ScanEnvironment | null): TemplateResult | typeof nothing {
  if (!env) return nothing;
  const all = env.protectedLocations;
  const scanned = all.filter((l) => l.includedInDefaultScan).length;
  return html`<section class="locations" aria-labelledby="locations-title">
    <h3 id="locations-title">Protected locations <span class="count">${all.length}</span></h3>
    <p class="muted small">${scanned === all.length ? `The scan reads all ${all.length}, as far as macOS allows.`
      : `The scan reads ${scanned} of these ${all.length}.`} macOS guards each with the permission shown under its name.</p>
    <ul class="location-list" aria-labelledby="locations-title">
      ${all.map((loc) => html`<li title=${loc.path}>
        <div class="loc-head"><span class="loc-label">${loc.label}</span>
          ${loc.includedInDefaultScan ? '' : html`<span class="badge">not scanned</span>`}</div>
        <div class="loc-permission"><span class="visually-hidden">macOS permission: </span>${loc.macosPermission}</div>
        <span class="visually-hidden">${loc.path}</span>
      </li>`)}
    </ul>
  </section>`;
}

export function environmentView(state: AppState, actions: Actions): TemplateResult {
  return html`<section class="card privacy" aria-labelledby="privacy-title">
    <h2 id="privacy-title">Privacy and scope</h2>
    <div class="privacy-grid">${aboutCard(state)} ${fullDiskAccessCard(state, actions)} ${locationsCard(state.env)}</div>
  </section>`;
}
