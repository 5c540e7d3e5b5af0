import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { inject } from 'vitest';
import { installStandin, type StandinCall, type StandinScript } from '../../src/standin/standin';
import { recordedEnvironment, recordedProgress, recordedReport } from '../../src/standin/recorded';
import { CONFIRMATION_TOKEN } from '../../src/config';

export const RESULTS_DIR = fileURLToPath(new URL('../../test-results/', import.meta.url));

export const LARGE = { width: 1160, height: 820 };
export const SMALL = { width: 900, height: 640 };

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

/** One Chromium with a fresh profile for a test file; close() removes the profile. */
export async function launchBrowser(): Promise<{ context: BrowserContext; close: () => Promise<void> }> {
  const profile = mkdtempSync(join(tmpdir(), 'vardlune-page-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: LARGE,
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function script(overrides: Partial<StandinScript> = {}): StandinScript {
  return {
    environment: recordedEnvironment,
    report: recordedReport,
    progress: recordedProgress,
    progressIntervalMs: 40,
    token: CONFIRMATION_TOKEN,
    ...overrides,
  };
}

/** Opens the built page; with a script the stand-in interface answers, with null there is none. */
export async function openPage(
  context: BrowserContext,
  standin: StandinScript | null,
  viewport = LARGE,
  colorScheme: 'light' | 'dark' = 'light',
): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(8_000);
  await page.setViewportSize(viewport);
  await page.emulateMedia({ colorScheme, reducedMotion: 'reduce' });
  if (standin) await page.addInitScript(installStandin, standin);
  await page.goto(inject('pageUrl'));
  return page;
}

export async function calls(page: Page): Promise<StandinCall[]> {
  return page.evaluate(() => (window as unknown as { __STANDIN_CALLS__?: StandinCall[] }).__STANDIN_CALLS__ ?? []);
}

export async function scanToEnd(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Scan home folder' }).click();
  await page.getByRole('heading', { name: 'Where the space goes' }).waitFor();
  // The page scrolls its findings into view a few frames after they appear; let that settle.
  await page.evaluate(() => new Promise((done) => {
    let frames = 4;
    const next = () => (frames-- > 0 ? requestAnimationFrame(next) : done(null));
    next();
  }));
}

export async function screenshot(page: Page, name: string): Promise<void> {
  mkdirSync(RESULTS_DIR, { recursive: true });
  await page.screenshot({ path: join(RESULTS_DIR, `${name}.png`) });
}

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/**
 * What axe-core finds on the page as it is now, one line per rule with the first
 * few elements; empty when nothing. The rule that compares a control's visible
 * words with its name is switched on, as it is off by default.
 */
export async function axeViolations(page: Page): Promise<string[]> {
  // Evaluated rather than added as a script element, which the page's policy would refuse.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE_SOURCE);
  return page.evaluate(async () => {
    type Result = { violations: { id: string; nodes: { target: string[] }[] }[] };
    const axe = (window as unknown as { axe: { run: (c: Document, o: object) => Promise<Result> } }).axe;
    const result = await axe.run(document, { rules: { 'label-content-name-mismatch': { enabled: true } }, resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id}: ${v.nodes.slice(0, 4).map((n) => n.target.join(' ')).join(' | ')}`);
  });
}
