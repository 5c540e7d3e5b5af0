import type { ScanReport } from './types';
import { formatBytes } from './format';

/** The home folder's disk, as the report carries it when the scan was asked for it. */
export interface VolumeFigures {
  capacityBytes: number;
  availableBytes: number;
}

const count = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;

/**
 * The report's volume figures, or null when it has none: an application that does
 * not send them, one that could not read them (null), or figures that cannot be right.
 */
export function volumeOf(report: ScanReport): VolumeFigures | null {
  const v = (report as { volume?: unknown }).volume;
  if (typeof v !== 'object' || v === null) return null;
  const { capacityBytes, availableBytes } = v as Record<string, unknown>;
  if (!count(capacityBytes) || !count(availableBytes) || capacityBytes === 0 || availableBytes > capacityBytes) return null;
  return { capacityBytes, availableBytes };
}

/** "144 GB in your home · 212 GB free of 500 GB", or the home's part alone without figures for the disk. */
export function diskWords(report: ScanReport): string {
  const home = `${formatBytes(report.totalBytes)} in your home`;
  const volume = volumeOf(report);
  return volume ? `${home} · ${formatBytes(volume.availableBytes)} free of ${formatBytes(volume.capacityBytes)}` : home;
}
