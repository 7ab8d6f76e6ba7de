// The page of --format html in a real browser: the entries listed, one
// opened, the filters, and recorded markup that runs nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { env, launch, openPage, shownCount, filterBy, detailRow } from './browser.mjs';

const work = mkdtempSync(join(tmpdir(), 'dfe-page-'));
const fixture = (name) => join(env('DFE_FIXTURES'), name);
const example = join(env('DFE_EXAMPLES'), 'exchange.har');

// The page dfe-convert writes for `har`, as a file; run in `cwd` when given.
function pageFile(har, name, options = [], cwd = undefined) {
  const file = join(work, name);
  execFileSync(env('DFE_CONVERT'), [...options, '--format', 'html', '-o', file, 'har', har], { cwd });
  return file;
}

let browser;
before(async () => { browser = await launch(); });
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

test('lists the entries and opens one with its decoded values beside the recorded text', async () => {
  const { context, page, events } = await openPage(browser, pageFile(example, 'example.html'));
  assert.equal(await shownCount(page), '2 of 2 entries');
  assert.equal(await page.locator('#list-rows .row').count(), 2);
  assert.match(await page.locator('#list-rows .row').nth(0).textContent(), /^0GET200/);
  // The query as decoded, a name without '=' kept so.
  assert.deepEqual(await page.locator('#list-rows .row .url').allTextContents(),
    ['https://shop.example/search?café au lait', 'https://shop.example/comment?draft']);
  assert.match(await page.textContent('#figures'), /request cookies 4/);
  assert.match(await page.textContent('#figures'), /DFE incorrect input data format 2/);

  await page.locator('#list-rows .row').nth(0).click();
  assert.deepEqual(await detailRow(page, 'requestHeaders', 'X-Display-Name'),
    ['X-Display-Name', 'Jürgen Müller', 'J%C3%BCrgen+M%C3%BCller', '']);
  // A value that did not convert stands apart, with the fault that says why.
  const accept = await detailRow(page, 'requestHeaders', 'Accept');
  assert.deepEqual(accept.slice(0, 3), ['Accept', 'not converted', 'image/png']);
  assert.match(accept[3], /not converted: DFE incorrect input data format/);
  assert.equal(await page.locator('#detail [data-part="requestHeaders"] tr.failed').count(), 2);
  // Bytes that are not text: hex beside their base64.
  const city = await detailRow(page, 'requestCookies', 'city');
  assert.equal(city[1], 'hex (6 bytes)5a fc 72 69 63 68 base64WvxyaWNo');
  assert.match(city[3], /not text/);
  assert.match(await page.textContent('#detail .calls'), /convertTo: the exchange5570944 \(0x550180\)request header, response header, search path, request cookies/);

  await page.locator('#list-rows .row').nth(1).click();
  assert.deepEqual(await detailRow(page, 'form', 'comment'), ['comment', '50% off!', '50%25+off%21', '']);
  assert.deepEqual(events, []);
  await context.close();
});

test('filters by URL, parameter name and value, and by faults', async () => {
  const { context, page, events } = await openPage(browser, pageFile(example, 'filter.html'));
  const cases = [['comment', '1 of 2 entries'], ['café', '1 of 2 entries'], ['50% OFF', '1 of 2 entries'],
    ['shop.example', '2 of 2 entries'], ['nothing like it', '0 of 2 entries'], ['', '2 of 2 entries']];
  for (const [words, shown] of cases) assert.equal(await filterBy(page, words), shown, words);
  assert.equal(await filterBy(page, 'comment'), '1 of 2 entries');
  assert.match(await page.locator('#list-rows .row').nth(0).textContent(), /^1POST/);
  await context.close();

  const faults = await openPage(browser, pageFile(fixture('crafted-unknown-encoding.har'), 'faults.html'));
  assert.equal(await shownCount(faults.page), '3 of 3 entries');
  await faults.page.check('#faults-only');
  assert.equal(await shownCount(faults.page), '2 of 3 entries');
  await faults.page.uncheck('#faults-only');
  assert.equal(await shownCount(faults.page), '3 of 3 entries');
  assert.deepEqual([...events, ...faults.events], []);
  await faults.context.close();
});

test('recorded markup shows as text and runs nothing', async () => {
  const { context, page, events } = await openPage(browser, pageFile(fixture('crafted-hostile.har'), 'hostile.html'));
  const hostile = ['<script>alert(1)</script>', '"><img src=x onerror=alert(2)>', '<script>alert(3)</script>',
    '"><img src=x onerror=alert(5)>', '</script><script>alert(6)</script><!--'];
  await page.locator('#list-rows .row').nth(0).click();
  const first = await page.textContent('#detail');
  for (const text of hostile) assert.ok(first.includes(text), text);
  assert.deepEqual((await detailRow(page, 'query', 'q')).slice(0, 3),
    ['q', '<script>alert(1)</script>', '%3Cscript%3Ealert%281%29%3C%2Fscript%3E']);
  // A decoded name, its recorded text beneath it.
  assert.deepEqual((await detailRow(page, 'requestHeaders', '"><img src=x onerror=alert(4)>')).slice(0, 2),
    ['"><img src=x onerror=alert(4)>recorded name%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert%284%29%3E', 'header-name']);

  await page.locator('#list-rows .row').nth(1).click();
  const second = await page.textContent('#detail');
  for (const text of ['"><img src=x onerror=alert(8)>', '<script>alert(10)</script>', '</script><script>alert(11)</script><!--'])
    assert.ok(second.includes(text), text);
  assert.match(await page.locator('#list-rows .row').nth(1).textContent(), /<script>alert\(9\)<\/script>/);
  assert.equal(await filterBy(page, '<script>alert(9)'), '1 of 2 entries');

  // Nothing of the data became an element: the page's own script and the
  // figures are all (the entries' text is dropped once parsed).
  assert.equal(await page.locator('img').count(), 0);
  assert.deepEqual(await page.evaluate(() => [...document.scripts].map((script) => script.id || script.type || 'page')),
    ['figures-data', 'page']);
  assert.deepEqual(events, []);
  await context.close();
});

test('the policy allows the inline script and style by their hashes and no other script', async () => {
  const file = pageFile(fixture('crafted-hostile.har'), 'policy.html');
  const html = readFileSync(file, 'utf8');
  const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
  const script = html.match(/<script>([\s\S]*?)<\/script>/)[1];
  const style = html.match(/<style>([\s\S]*?)<\/style>/)[1];
  const policy = html.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)[1];
  assert.equal(policy, `default-src 'none'; script-src ${hash(script)}; style-src ${hash(style)}; base-uri 'none'; form-action 'none'`);

  const { context, page, events } = await openPage(browser, file);
  // A script put into the page later is refused, and the refusal is logged.
  const ran = await page.evaluate(() => {
    const added = document.createElement('script');
    added.textContent = 'window.addedScriptRan = true;';
    document.body.append(added);
    return window.addedScriptRan === true;
  });
  assert.equal(ran, false);
  assert.equal(events.length, 1);
  assert.match(events[0], /Content Security Policy/);
  await context.close();
});

test('an encoded recording shows the encoded values', async () => {
  const decoded = join(work, 'decoded.har');
  execFileSync(env('DFE_CONVERT'), ['--format', 'har', '-o', decoded, 'har', example]);
  const { context, page, events } = await openPage(browser, pageFile(decoded, 'encoded.html', ['--encode']));
  assert.match(await page.textContent('#conversion'), /2 entries encoded with convertFrom/);
  await page.locator('#list-rows .row').nth(0).click();
  assert.deepEqual(await detailRow(page, 'requestHeaders', 'X-Display-Name'),
    ['X-Display-Name', 'J%C3%BCrgen%20M%C3%BCller', 'Jürgen Müller', '']);
  assert.match((await detailRow(page, 'requestHeaders', 'Accept'))[3], /left as recorded/);
  assert.deepEqual(events, []);
  await context.close();
});

test('the screenshot of a recording for the README', async () => {
  // Run beside the recording, as a user does: the page names it so.
  const visit = pageFile('chromium-visit.har', 'visit.html', [], env('DFE_FIXTURES'));
  const { context, page, events } = await openPage(browser, visit);
  assert.equal(await page.title(), 'dfe-convert: chromium-visit.har');
  assert.equal(await filterBy(page, 'search'), '2 of 17 entries');
  await page.locator('#list-rows .row').nth(0).click();
  assert.equal(await page.locator('#detail').getAttribute('data-index'), '2');
  const file = process.env.DFE_SCREENSHOT || join(work, 'page.png');
  mkdirSync(dirname(file), { recursive: true });
  await page.screenshot({ path: file });
  assert.deepEqual(events, []);
  await context.close();
});
