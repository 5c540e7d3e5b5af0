import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { LARGE, SMALL, launchBrowser, openPage, scanToEnd, script } from './harness';
import { HOME } from '../../src/standin/recorded';
import { generatedReport } from '../../src/standin/generated';
import type { StandinScript } from '../../src/standin/standin';

// The keyboard walked through every state a person meets, at the window's default
// and smallest sizes: each focused control, its focus ring included, is in view and
// clear of the sticky tray, and where the page moves the focus itself it lands
// where the person's attention goes next.

let context: BrowserContext;
let close: () => Promise<void>;
beforeAll(async () => ({ context, close } = await launchBrowser()));
afterAll(async () => close());

const errors = Array.from({ length: 300 }, (_, i) => {
  const path = `${HOME}/Library/Containers/app-${i}/Data`;
  return { path, reason: `IO error for operation on ${path}: Permission denied (os error 13)` };
});
const report = { ...generatedReport(HOME, 1, 0.15), errors };

const toMap = (page: Page) => page.getByRole('heading', { name: 'Where the space goes' }).evaluate((h) => h.scrollIntoView());
const scanHeld = async (page: Page) => {
  await page.getByRole('button', { name: 'Scan home folder' }).click();
  await page.getByTestId('current-dir').filter({ hasText: '~/' }).waitFor();
};
const pickThree = async (page: Page) => {
  await scanToEnd(page);
  const boxes = page.getByRole('checkbox', { name: /^Pick .* for the Trash$/ });
  for (let i = 0; i < 3; i += 1) await boxes.nth(i).check();
};
const review = async (page: Page) => {
  await pickThree(page);
  await page.getByRole('button', { name: /Review and move to Trash/ }).click();
};
const moved = async (page: Page) => {
  await review(page);
  await page.getByRole('button', { name: 'Move to Trash', exact: true }).click();
  await page.getByTestId('outcomes').waitFor();
};
const pickKind = async (page: Page) => {
  await scanToEnd(page);
  await toMap(page);
  await page.locator('.legend').getByRole('button', { name: /Personal folders/ }).click();
};

type State = {
  name: string;
  standin?: Partial<StandinScript>;
  reach: (page: Page) => Promise<void>;
  /** Where the page itself puts the keyboard on arriving. */
  focus?: string;
  /** What the page brings into view on arriving. */
  shows?: string;
};

const states: State[] = [
  { name: 'before a scan', reach: (page) => page.getByTestId('connection').filter({ hasText: 'Connected' }).waitFor() },
  { name: 'while a scan runs', standin: { holdScan: true }, reach: scanHeld },
  {
    name: 'after a cancelled scan', standin: { holdScan: true }, focus: '#scan-button', shows: '[data-testid="stop-banner"]',
    reach: async (page) => {
      await scanHeld(page);
      await page.locator('#scan-button').click();
      await page.getByTestId('stop-banner').waitFor();
    },
  },
  { name: 'the results, the map at home', focus: '#map-title', reach: scanToEnd },
  {
    name: 'a folder opened, nested map and list', focus: '#treemap-box button.tile',
    reach: async (page) => {
      await scanToEnd(page);
      await toMap(page);
      await page.locator(`button.tile[data-path="${HOME}/Library"]`).click();
      await page.getByRole('navigation', { name: 'Map location' }).getByText('Library').waitFor();
    },
  },
  { name: 'three items picked', reach: pickThree },
  { name: 'the confirmation of a move', focus: '.dialog [data-autofocus]', reach: review },
  { name: 'the outcome of a move', focus: '.dialog [data-autofocus]', reach: moved },
  {
    name: 'after Done', focus: '#moved-total',
    reach: async (page) => {
      await moved(page);
      await page.getByRole('button', { name: 'Done' }).click();
    },
  },
  {
    name: 'every unreadable path shown', focus: '[data-testid="errors"] .virtual-rows',
    reach: async (page) => {
      await scanToEnd(page);
      const group = page.getByTestId('errors');
      await group.getByText('Permission denied (os error 13)', { exact: true }).click();
      await group.getByRole('button', { name: 'Show all 300' }).click();
    },
  },
  { name: 'one kind shown', focus: '.legend .show-all', reach: pickKind },
  {
    name: 'every kind shown again', focus: '.legend li:first-child .legend-item',
    reach: async (page) => {
      await pickKind(page);
      await page.locator('.legend').getByRole('button', { name: 'Show every kind' }).click();
    },
  },
];

/**
 * Where the focused element sits, if wrong, and whether the walk has been on it before;
 * the first visit to each element is remembered in the page.
 */
const look = (page: Page) => page.evaluate(() => {
  const el = (document.activeElement ?? document.body) as HTMLElement;
  const walked = ((window as unknown as { __walked__?: WeakSet<Element> }).__walked__ ??= new WeakSet());
  const again = walked.has(el);
  walked.add(el);
  if (el === document.body) return { again, wrong: null };
  const what = `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''} "${(el.getAttribute('aria-label') ?? el.textContent ?? '').trim().slice(0, 40)}"`;
  const r = el.getBoundingClientRect();
  // The ring is drawn 2 px outside the element, 2 px wide.
  const ring = { top: r.top - 4, bottom: r.bottom + 4, left: r.left - 4, right: r.right + 4 };
  if (r.height <= window.innerHeight && (ring.top < 0 || ring.bottom > window.innerHeight)) return { again, wrong: `${what} is out of view` };
  const tray = document.querySelector('[data-testid="tray"] .tray-inner');
  if (!tray || tray.contains(el) || el.closest('.dialog')) return { again, wrong: null };
  const t = tray.getBoundingClientRect();
  const under = ring.bottom > t.top && ring.top < t.bottom && ring.right > t.left && ring.left < t.right;
  return { again, wrong: under ? `${what} is ${ring.top >= t.top ? 'wholly' : 'partly'} under the tray` : null };
});

describe.each([['1160x820', LARGE], ['900x640', SMALL]] as const)('at %s, the keyboard through', (_size, viewport) => {
  test.each(states.map((s) => [s.name, s] as const))('%s', async (_name, state) => {
    const page = await openPage(context, script({ report, ...state.standin }), viewport);
    await state.reach(page);
    if (state.focus) {
      const selector = state.focus;
      await expect.poll(() => page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector), { message: `the keyboard on ${selector}` }).toBe(true);
    }
    if (state.shows) {
      const box = page.locator(state.shows);
      await expect.poll(() => box.evaluate((e) => {
        const r = e.getBoundingClientRect();
        return r.top >= 0 && r.bottom <= window.innerHeight;
      }), { message: `${state.shows} in view` }).toBe(true);
    }
    // Once round: on to the end of the page and from its start back to where the walk began
    // (or once round a dialog, which keeps the keyboard in itself).
    const found: string[] = [];
    let stops = 0;
    for (; stops < 400; stops += 1) {
      const { again, wrong } = await look(page);
      if (again) break;
      if (wrong && !found.includes(wrong)) found.push(wrong);
      await page.keyboard.press('Tab');
    }
    expect(found).toEqual([]);
    expect(stops, 'the walk came back to where it began').toBeLessThan(400);
    await page.close();
  });
});
