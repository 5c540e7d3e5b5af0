// Display formatting. Sizes use decimal units, as Finder does, so a number here
// matches what the person sees in Finder's Get Info.

const UNITS = ['bytes', 'KB', 'MB', 'GB', 'TB', 'PB', 'EB'];
const counts = new Intl.NumberFormat('en-US');

/** 0 → "0 bytes", 1 → "1 byte", 1536 → "1.5 KB", 1.234e9 → "1.23 GB". */
export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return '—';
  if (bytes < 1000) return bytes === 1 ? '1 byte' : `${Math.round(bytes)} bytes`;
  let unit = 0;
  let value = bytes;
  while (value >= 999.5 && unit < UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  const digits = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  const fixed = value.toFixed(digits);
  const text = digits > 0 ? fixed.replace(/\.?0+$/, '') : fixed;
  return `${text} ${UNITS[unit]}`;
}

export function formatCount(n: number): string {
  return Number.isFinite(n) ? counts.format(Math.round(n)) : '—';
}

/** "1 file", "2 files"; the noun is pluralised with a trailing s. */
export function formatCountOf(n: number, noun: string): string {
  return `${formatCount(n)} ${noun}${n === 1 ? '' : 's'}`;
}

/** Elapsed time as a clock: "0:07", "12:30", "1:02:03". */
export function formatElapsed(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const ss = String(s).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${ss}` : `${m}:${ss}`;
}

/** A duration in words: "850 ms", "4.2 s", "3 min 5 s". */
export function formatDuration(ms: number): string {
  if (ms < 1000) return `${Math.max(0, Math.round(ms))} ms`;
  if (ms < 60000) return `${(ms / 1000).toFixed(1).replace(/\.0$/, '')} s`;
  const totalSeconds = Math.round(ms / 1000);
  const minutes = Math.floor(totalSeconds / 60);
  const seconds = totalSeconds % 60;
  return seconds ? `${minutes} min ${seconds} s` : `${minutes} min`;
}

/** A compact local date and time: "Jun 10, 6:13 AM". */
export function formatTimestamp(epochMs: number): string {
  if (!epochMs) return 'unknown time';
  return new Date(epochMs).toLocaleString('en-US', {
    month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit',
  });
}

/** Share of a whole as a percentage with at most one decimal: "12.5%", "<0.1%". */
export function formatShare(part: number, whole: number): string {
  if (whole <= 0 || part <= 0) return '0%';
  const pct = (part / whole) * 100;
  if (pct < 0.1) return '<0.1%';
  return `${pct >= 10 ? Math.round(pct) : pct.toFixed(1).replace(/\.0$/, '')}%`;
}

/** File count of a listed item; a folder sized in one go reports bytes but no files. */
export function formatFilesOf(item: { bytes: number; files: number }): string {
  return item.files === 0 && item.bytes > 0 ? 'files not counted one by one' : formatCountOf(item.files, 'file');
}
