// What the browser tests share: Debian's chromium driven by playwright-core,
// and a page opened with every event that would show it ran something of
// its data.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';

export const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the tests run under CTest)`);
  return value;
};

// playwright-core as setup.sh installed it in the build tree.
const { chromium } = createRequire(join(env('DFE_NODE_MODULES'), 'package.json'))('playwright-core');

// Debian's chromium, as found on PATH (setup.sh has checked it is there).
function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
}

export async function launch() {
  // This machine's network is closed: no background connections to try.
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox cannot run as root; everyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), args });
}

// Opens the page file; `events` gathers every dialog, console message,
// page error and request for anything but the page itself.
export async function openPage(browser, file, { timeout = 30000, viewport = { width: 1280, height: 900 },
  colorScheme = 'light', hash = '', ready = true, before = null } = {}) {
  const context = await browser.newContext({ viewport, colorScheme });
  const page = await context.newPage();
  if (before) await page.addInitScript(before);
  const url = pathToFileURL(file).href;
  const events = [];
  page.on('dialog', (dialog) => {
    events.push(`dialog: ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  page.on('console', (message) => events.push(`console ${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => events.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    if (request.url() !== url) events.push(`request: ${request.url()}`);
  });
  await page.goto(url + hash, { timeout });
  if (ready) await page.waitForSelector('body[data-ready]', { timeout });
  return { context, page, events };
}

// Opens the entry of the list's row `nth` (as drawn) and waits for its detail.
export async function openRow(page, nth) {
  const row = page.locator('#list-rows .row').nth(nth);
  const index = await row.locator('span').first().textContent();
  await row.click();
  await page.waitForSelector(`#detail[data-detail-entry="${index}"]`);
  return index;
}

// The rows of the list in the order shown, each as the texts of its cells.
export async function listed(page) {
  return page.evaluate(() => [...document.querySelectorAll('#list-rows .row')]
    .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
    .map((row) => [...row.children].map((cell) => cell.textContent)));
}

export const shownCount = async (page) => (await page.textContent('#shown')).trim();

// Types `words` into the filter and waits until the list shows what it keeps.
export async function filterBy(page, words) {
  await page.fill('#filter', words);
  await page.waitForFunction((words) => document.getElementById('shown').dataset.filter === words,
    words.trim().toLowerCase());
  return shownCount(page);
}

// Text of the cells of the row of the detail's part `part` whose name is `name`.
export async function detailRow(page, part, name) {
  return page.evaluate(([part, name]) => {
    const rows = document.querySelectorAll(`#detail [data-part="${part}"] tr`);
    for (const row of rows) {
      const cells = [...row.cells].map((cell) => cell.textContent);
      if (cells[0] === name || cells[0].startsWith(name + 'recorded name')) return cells;
    }
    return null;
  }, [part, name]);
}
