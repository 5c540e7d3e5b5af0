import { html, nothing, type TemplateResult } from 'lit-html';
import type { AppState } from '../state';
import type { ScanReport } from '../types';
import { formatBytes, formatCount, formatCountOf, formatDuration, formatTimestamp } from '../format';
import { scanStop } from '../problems';
import { predictApproval } from '../approval';
import { homeOf } from '../state';
import { icons } from './common';

/** Bytes the listed items could free through this application, by prediction. */
export function movableBytes(report: ScanReport, home: string): number {
  const dirs = report.topDirs.filter((d) => predictApproval(home, d.path, 'folder').approvable);
  const files = report.topFiles.filter((f) => predictApproval(home, f.path, 'file').approvable);
  return [...dirs, ...files].reduce((s, i) => s + i.bytes, 0);
}

function stopBanner(report: ScanReport): TemplateResult | typeof nothing {
  const stop = scanStop(report);
  if (stop.kind === 'cancelled') {
    return html`<div class="banner warn" role="status" data-testid="stop-banner">${icons.info}
      <p><strong>You cancelled this scan.</strong> What it found until then is shown below; folders it had not reached are missing.</p></div>`;
  }
  if (stop.kind === 'limit') {
    return html`<div class="banner warn" role="status" data-testid="stop-banner">${icons.info}
      <p><strong>The scan stopped at its limit of ${formatCount(stop.maxEntries)} entries.</strong>
      The results cover what it read until then. Raise “Most entries to read” under Scan limits to see more.</p></div>`;
  }
  return nothing;
}

export function summaryView(state: AppState): TemplateResult | typeof nothing {
  const report = state.report;
  if (!report) return nothing;
  const movable = movableBytes(report, homeOf(state));
  const card = (label: string, value: string, note: string, testid: string) => html`<div class="total">
      <dt>${label}</dt><dd data-testid=${testid}>${value}</dd><dd class="note">${note}</dd></div>`;
  return html`<section class="totals-section" aria-label="Totals">
    ${stopBanner(report)}
    <dl class="totals">
      ${card('Counted', formatBytes(report.totalBytes), `${formatCountOf(report.totalFiles, 'file')}, ${formatCountOf(report.totalDirs, 'folder')}`, 'total-bytes')}
      ${card('Can go to the Trash', formatBytes(movable), 'in listed items it may move', 'movable-bytes')}
      ${card('Moved to the Trash', formatBytes(state.moved.bytes), state.moved.count ? `${formatCountOf(state.moved.count, 'item')} this session` : 'nothing yet', 'moved-bytes')}
      ${card('Scanned', formatTimestamp(report.scannedAtEpochMs), `took ${formatDuration(report.durationMs)}`, 'scanned-at')}
    </dl>
  </section>`;
}
