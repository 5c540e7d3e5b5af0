import { html, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import { formatBytes, formatCount, formatCountOf, formatElapsed } from '../format';
import { scanStop } from '../problems';
import { displayPath } from '../paths';
import { homeOf } from '../state';
import { DEFAULT_MAX_DEPTH, DEFAULT_MAX_ENTRIES } from '../config';

function statusLine(state: AppState): string {
  const { phase, error } = state.scan;
  if (state.connection === 'absent') return 'Scanning needs the Vardlune Lite application.';
  if (phase === 'running') return 'Scanning your home folder…';
  if (phase === 'cancelling') return 'Stopping the scan…';
  if (phase === 'failed') return `The scan failed: ${error ?? ''}`;
  if (phase === 'finished' && state.report) {
    const stop = scanStop(state.report);
    if (stop.kind === 'cancelled') return 'Scan cancelled — showing what it found.';
    if (stop.kind === 'limit') return `Stopped at its limit of ${formatCountOf(stop.maxEntries, 'item')} — showing what it found.`;
    return 'Scan complete. Scan again any time; nothing on disk changes while it reads.';
  }
  return 'The scan reads your home folder and changes nothing.';
}

/** Fixed-size figures, so the panel never changes height while a scan runs. */
function figures(state: AppState): TemplateResult {
  const p = state.scan.progress;
  const active = state.scan.phase === 'running' || state.scan.phase === 'cancelling';
  const elapsed = active ? Math.max(p?.elapsedMs ?? 0, state.scan.now - state.scan.startedAt) : (p?.elapsedMs ?? 0);
  const show = active || p !== null;
  const cell = (label: string, value: string, id: string) =>
    html`<div class="figure"><dt id=${id}>${label}</dt><dd aria-labelledby=${id}>${show ? value : '—'}</dd></div>`;
  return html`<dl class="figures">
    ${cell('Items read', formatCount(p?.entries ?? 0), 'fig-entries')}
    ${cell('Files', formatCount(p?.files ?? 0), 'fig-files')}
    ${cell('Size counted', formatBytes(p?.bytes ?? 0), 'fig-bytes')}
    ${cell('Elapsed', formatElapsed(elapsed), 'fig-elapsed')}
  </dl>`;
}

/**
 * The progress strip, drawn on its own: progress events and the clock change
 * only this, never the results below it.
 */
export function progressView(state: AppState): TemplateResult {
  const phase = state.scan.phase;
  const active = phase === 'running' || phase === 'cancelling';
  const current = state.scan.progress?.currentDir ?? '';
  return html`<div class="progress ${active ? 'active' : ''}" aria-label="Scan progress" aria-busy=${active ? 'true' : 'false'}>
      <div class="bar" aria-hidden="true"><span></span></div>
      ${figures(state)}
      <p class="current-dir" title=${current}>
        <span class="muted">Reading</span>
        <span class="path" data-testid="current-dir"><bdi dir="ltr">${active && current ? displayPath(homeOf(state), current) : '—'}</bdi></span>
      </p>
    </div>`;
}

export function scanPanelView(state: AppState, actions: Actions): TemplateResult {
  const phase = state.scan.phase;
  const active = phase === 'running' || phase === 'cancelling';
  const usable = state.connection === 'connected';
  return html`<section class="card scan-panel" aria-labelledby="scan-title">
    <div class="scan-head">
      <div>
        <h2 id="scan-title">Scan</h2>
        <p class="scan-status ${phase === 'failed' ? 'error-text' : ''}" role=${phase === 'failed' ? 'alert' : 'none'}
          data-testid="scan-status">${statusLine(state)}</p>
      </div>
      <div class="scan-actions">
        ${/* One button that changes its job, so the keyboard focus stays on it when Scan becomes Cancel and back. */ ''}
        <button id="scan-button" class="button ${active ? 'danger-outline' : 'primary'}" type="button" ?disabled=${!usable}
          aria-disabled=${phase === 'cancelling' ? 'true' : 'false'}
          @click=${() => actions.scanOrCancel()}>
          ${phase === 'cancelling' ? 'Cancelling…' : active ? 'Cancel scan' : state.report ? 'Scan again' : 'Scan home folder'}</button>
      </div>
    </div>
    <div id="progress-strip"></div>
    <details class="options">
      <summary>Scan limits</summary>
      <div class="option-grid">
        <label>Most files and folders to read
          <input type="text" inputmode="numeric" name="maxEntries" placeholder=${String(DEFAULT_MAX_ENTRIES)} .value=${state.options.maxEntries}
            ?disabled=${active} @input=${(e: Event) => actions.setOption('maxEntries', (e.target as HTMLInputElement).value)} />
        </label>
        <label>Deepest folder level
          <input type="text" inputmode="numeric" name="maxDepth" placeholder=${String(DEFAULT_MAX_DEPTH)} .value=${state.options.maxDepth}
            ?disabled=${active} @input=${(e: Event) => actions.setOption('maxDepth', (e.target as HTMLInputElement).value)} />
        </label>
        <p class="muted small">Leave empty for the defaults (${formatCount(DEFAULT_MAX_ENTRIES)} files and folders, ${DEFAULT_MAX_DEPTH} levels).</p>
      </div>
      ${state.options.error ? html`<p class="error-text" role="alert">${state.options.error}</p>` : ''}
    </details>
  </section>`;
}
