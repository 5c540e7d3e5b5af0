// Path helpers over the POSIX path texts the application sends. They mirror the
// application's component-wise view of a path below the home folder.

function components(path: string): string[] {
  return path.split('/').filter((c) => c !== '' && c !== '.');
}

/**
 * Component names of `path` below `home`, or null when `path` is not inside `home`
 * (whole-component prefix; repeated or trailing separators do not matter). A path
 * with a ".." component is never treated as inside, so predictions stay cautious.
 */
export function relativeParts(home: string, path: string): string[] | null {
  if (!home || !path.startsWith('/')) return null;
  const h = components(home);
  const p = components(path);
  if (p.includes('..') || h.length > p.length) return null;
  for (let i = 0; i < h.length; i += 1) if (h[i] !== p[i]) return null;
  return p.slice(h.length);
}

/** True when `path` equals `dir` or lies below it, compared by whole components. */
export function isWithin(dir: string, path: string): boolean {
  return relativeParts(dir, path) !== null;
}

export function lastComponent(path: string): string {
  const parts = components(path);
  return parts.length ? parts[parts.length - 1] : path;
}

/** The path with the home folder written as "~", for compact display. */
export function displayPath(home: string, path: string): string {
  const rel = relativeParts(home, path);
  if (rel === null) return path;
  return rel.length ? `~/${rel.join('/')}` : '~';
}

/** The containing folder for display, "~/Downloads/Installers" for a file in it. */
export function parentDisplay(home: string, path: string): string {
  const shown = displayPath(home, path);
  const cut = shown.lastIndexOf('/');
  return cut > 0 ? shown.slice(0, cut) : shown;
}
