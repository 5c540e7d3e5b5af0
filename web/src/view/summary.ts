import { html, nothing, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { Actions } from '../actions';
import type { ScanReport } from '../types';
import { formatBytes, formatCount, formatCountOf, formatDuration, formatTimestamp } from '../format';
import { scanStop } from '../problems';
import { homeOf, showsPrevious } from '../state';
import { spaceTotals, SPACE_WORDS } from '../space';
import { icons } from './common';
import { styles } from './inline_style';
import { diskWords, volumeOf } from '../volume';

function stopBanner(report: ScanReport): TemplateResult | typeof nothing {
  const stop = scanStop(report);
  if (stop.kind === 'cancelled') {
    return html`<div class="banner warn" role="status" data-testid="stop-banner">${icons.info}
      <p><strong>You cancelled this scan.</strong> What it found until then is shown below; folders it had not reached are missing.</p></div>`;
  }
  if (stop.kind === 'limit') {
    return html`<div class="banner warn" role="status" data-testid="stop-banner">${icons.info}
      <p><strong>The scan stopped at its limit of ${formatCount(stop.maxEntries)} files and folders.</strong>
      The results cover what it read until then. Raise “Most files and folders to read” under Scan limits to see more.</p></div>`;
  }
  return nothing;
}

function emptyBanner(report: ScanReport): TemplateResult | typeof nothing {
  if (report.totalFiles > 0 || scanStop(report).kind === 'cancelled') return nothing;
  return html`<div class="banner warn" role="status" data-testid="empty-banner">${icons.info}
    <div><p><strong>The scan counted no files.</strong> Either macOS did not let it read your folders, or its limits stopped it
      before it reached any.</p>
    <p>Switch on Full Disk Access for Vardlune Lite (under “Privacy and scope” below), then scan again. If you set Scan limits,
      raise them or leave them empty for the defaults.</p></div></div>`;
}

function depthNotice(state: AppState, report: ScanReport, actions: Actions): TemplateResult | typeof nothing {
  if (scanStop(report).kind === 'cancelled' || report.totalFiles === 0) return nothing;
  const busy = state.scan.phase === 'running' || state.scan.phase === 'cancelling';
  return html`<div class="depth-notice" data-testid="depth-notice">${icons.info}
    <p>Counted up to ${formatCountOf(state.reportDepth, 'folder level')} deep. Files nested deeper are not in these numbers.</p>
    <button type="button" class="button secondary small" ?disabled=${busy || state.connection !== 'connected'}
      @click=${() => actions.scanDeeper()}>Scan deeper</button></div>`;
}

function previousBanner(state: AppState): TemplateResult | typeof nothing {
  if (!showsPrevious(state)) return nothing;
  return html`<div class="banner info" role="status" data-testid="previous-banner">${icons.info}
    <p><strong>These are the results of your previous scan.</strong> They are replaced when the new scan finishes;
      picking and moving wait until then.</p></div>`;
}

/** The home's share of its disk: how full the disk is, beside what the home holds. */
function diskLine(report: ScanReport): TemplateResult {
  const volume = volumeOf(report);
  const used = volume ? volume.capacityBytes - volume.availableBytes : 0;
  return html`<div class="disk-line">
    <p data-testid="disk-line"><strong>${diskWords(report)}</strong></p>
    ${volume ? html`<span class="disk-bar" aria-hidden="true"><span class="disk-used" ${styles({ width: `${Math.min(100, (used / volume.capacityBytes) * 100)}%` })}>
      <span class="disk-home" ${styles({ width: `${used > 0 ? Math.min(100, (report.totalBytes / used) * 100) : 0}%` })}></span></span></span>` : nothing}
  </div>`;
}

export function summaryView(state: AppState, actions: Actions): TemplateResult | typeof nothing {
  const report = state.report;
  if (!report) return nothing;
  const totals = spaceTotals(homeOf(state), report.topDirs, report.topFiles);
  // The moved total is where the keyboard lands after a move: the outcome it sums up.
  const card = (cls: string, label: string, value: string, note: string, testid: string) => html`<div class="total ${cls}"
      id=${testid === 'moved-bytes' ? 'moved-total' : nothing} tabindex=${testid === 'moved-bytes' ? '-1' : nothing}>
      <dt>${label}</dt><dd data-testid=${testid}>${value}</dd><dd class="note">${note}</dd></div>`;
  const rebuilt = totals.rebuilt;
  const review = totals.review;
  const elsewhere = [
    rebuilt.inProjects > 0 ? `${formatBytes(rebuilt.inProjects)} in project folders` : '',
    rebuilt.inTools > 0 ? `${formatBytes(rebuilt.inTools)} in tool caches` : '',
  ].filter(Boolean).join(' and ');
  return html`<section class="totals-section ${showsPrevious(state) ? 'previous' : ''}" aria-label="Totals">
    ${previousBanner(state)}
    ${stopBanner(report)}
    ${emptyBanner(report)}
    ${diskLine(report)}
    <dl class="totals">
      ${card('', 'Counted', formatBytes(report.totalBytes), `${formatCountOf(report.totalFiles, 'file')}, ${formatCountOf(report.totalDirs, 'folder')}`, 'total-bytes')}
      ${card('space-rebuilt', SPACE_WORDS.rebuilt.title, formatBytes(rebuilt.movable),
        elsewhere ? `caches that refill; not moved from here: ${elsewhere}` : 'caches that refill by themselves', 'rebuilt-bytes')}
      ${card('space-review', SPACE_WORDS.review.title, formatBytes(review.movable),
        review.count ? `${formatCountOf(review.count, 'file')}: check each before it goes` : 'none of the largest files', 'review-bytes')}
      ${card('', 'Moved to the Trash this session', formatBytes(state.moved.bytes),
        state.moved.count ? `${formatCountOf(state.moved.count, 'item')}; the space comes back when you empty the Trash` : 'nothing yet', 'moved-bytes')}
    </dl>
    <p class="muted small scanned" data-testid="scanned-at">Scanned ${formatTimestamp(report.scannedAtEpochMs)}, in ${formatDuration(report.durationMs)}.</p>
    ${depthNotice(state, report, actions)}
  </section>`;
}
