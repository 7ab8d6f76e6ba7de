// The page of a large recording: the 20,000 generated entries of
// bench/har/ open, scroll and filter with only the rows in view drawn.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, openSync, closeSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { env, launch, openPage, shownCount, filterBy } from './browser.mjs';

const ENTRIES = 20000;
// A page may be larger than the report of the same run by at most this.
const SIZE_BOUND = 1.5;
// Opening the page reads ~180 MB: generous, for a loaded machine.
const OPEN_TIMEOUT = 180000;

const work = mkdtempSync(join(tmpdir(), 'dfe-large-page-'));
const har = join(work, 'entries.har');
const page = join(work, 'entries.html');
let browser;

before(async () => {
  const out = openSync(har, 'w');
  execFileSync(env('DFE_HAR_GENERATOR'), ['entries', String(ENTRIES)], { stdio: ['ignore', out, 'inherit'] });
  closeSync(out);
  execFileSync(env('DFE_CONVERT'), ['--format', 'html', '-o', page, 'har', har]);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

test('the page stays within 1.5 times the report', () => {
  const report = join(work, 'entries.json');
  execFileSync(env('DFE_CONVERT'), ['-o', report, 'har', har]);
  const ratio = statSync(page).size / statSync(report).size;
  console.log(`page ${statSync(page).size} bytes, report ${statSync(report).size} bytes: ${ratio.toFixed(3)}x`);
  assert.ok(ratio <= SIZE_BOUND, `${ratio}`);
});

test('opens, scrolls and filters 20,000 entries drawing only the rows in view', async () => {
  const opened = await openPage(browser, page, { timeout: OPEN_TIMEOUT });
  const { page: tab, events } = opened;
  assert.equal(await shownCount(tab), `${ENTRIES} of ${ENTRIES} entries`);
  const drawn = () => tab.locator('#list-rows .row').count();
  assert.ok(await drawn() < 100, `${await drawn()} rows drawn`);

  // The last entry is there when scrolled to.
  await tab.evaluate(() => { const list = document.getElementById('list'); list.scrollTop = list.scrollHeight; });
  await tab.waitForFunction((last) => [...document.querySelectorAll('#list-rows .row')]
    .some((row) => row.firstChild.textContent === last), String(ENTRIES - 1));
  assert.ok(await drawn() < 100);

  // A parameter value: every entry left holds it.
  const [shown] = (await filterBy(tab, 'zürich')).split(' ');
  assert.ok(Number(shown) > 0 && Number(shown) < ENTRIES, shown);
  assert.ok(await drawn() > 0 && await drawn() < 100);
  await tab.locator('#list-rows .row').nth(2).click();
  const parameters = await tab.evaluate(() => [...document.querySelectorAll(
    '#detail [data-part="query"], #detail [data-part="form"]')].map((part) => part.textContent).join('\n'));
  assert.match(parameters, /Zürich/);
  assert.equal(await filterBy(tab, 'page=19999&'), '1 of 20000 entries');
  assert.deepEqual(events, []);
  await opened.context.close();
});
