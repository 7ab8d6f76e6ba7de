// The page of a large recording: the generated entries of bench/har/
// (20,000 unless DFE_PAGE_ENTRIES says otherwise) open, scroll and filter
// with only the rows in view drawn, the page saying how far it has loaded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, openSync, closeSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { env, launch, openPage, shownCount, filterBy } from './browser.mjs';

const ENTRIES = Number(process.env.DFE_PAGE_ENTRIES || 20000);
// A page may weigh at most this share of its recording.
const SIZE_BOUND = 0.6;
// Opening the page reads ~30 MB a 20,000 entries: generous, for a loaded machine.
const OPEN_TIMEOUT = 300000;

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

test('the page weighs at most 0.6 times its recording', () => {
  const ratio = statSync(page).size / statSync(har).size;
  console.log(`page ${statSync(page).size} bytes, recording ${statSync(har).size} bytes: ${ratio.toFixed(3)}x`);
  assert.ok(ratio <= SIZE_BOUND, `${ratio}`);
});

test(`opens, scrolls and filters ${ENTRIES} entries drawing only the rows in view`, async () => {
  // Every text the status line shows, as it shows it.
  const watch = () => {
    window.statusTexts = [];
    new MutationObserver(() => {
      const status = document.getElementById('status');
      if (status) window.statusTexts.push(status.textContent);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  };
  const opened = await openPage(browser, page, { timeout: OPEN_TIMEOUT, before: watch });
  const { page: tab, events } = opened;
  assert.equal(await shownCount(tab), `${ENTRIES} of ${ENTRIES} entries`);
  const drawn = () => tab.locator('#list-rows .row').count();
  assert.ok(await drawn() < 100, `${await drawn()} rows drawn`);
  await tab.waitForSelector('body[data-loaded]', { timeout: OPEN_TIMEOUT });
  const texts = await tab.evaluate(() => window.statusTexts);
  assert.ok(texts.some((text) => /^Loading the list: \d+ of \d+ entries…$/.test(text)), texts.join('\n'));
  assert.ok(texts.some((text) => /^Loading the entries' details: \d+% \(\d+ of \d+ parts\)/.test(text)), texts.join('\n'));
  assert.equal(await tab.isHidden('#status'), true);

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
  await tab.waitForSelector('#detail[data-detail-entry]');
  const parameters = await tab.evaluate(() => [...document.querySelectorAll(
    '#detail [data-part="query"], #detail [data-part="form"]')].map((part) => part.textContent).join('\n'));
  assert.match(parameters, /Zürich/);
  assert.equal(await filterBy(tab, `page=${ENTRIES - 1}&`), `1 of ${ENTRIES} entries`);
  // The last entry's detail, from the last chunk.
  await tab.locator('#list-rows .row').nth(0).click();
  await tab.waitForSelector(`#detail[data-detail-entry="${ENTRIES - 1}"]`);
  assert.deepEqual(events, []);
  await opened.context.close();
});
