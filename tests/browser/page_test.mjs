// The page of --format html in a real browser: the entries listed, one
// opened, the filters, and recorded markup that runs nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { env, launch, openPage, openRow, listed, shownCount, filterBy, detailRow } from './browser.mjs';

const work = mkdtempSync(join(tmpdir(), 'dfe-page-'));
const fixture = (name) => join(env('DFE_FIXTURES'), name);
const example = join(env('DFE_EXAMPLES'), 'exchange.har');

// The page dfe-convert writes for `har`, as a file; run in `cwd` when given.
function pageFile(har, name, options = [], cwd = undefined) {
  const file = join(work, name);
  execFileSync(env('DFE_CONVERT'), [...options, '--format', 'html', '-o', file, 'har', har],
    { cwd, stdio: ['ignore', 'ignore', 'ignore'] });
  return file;
}

// A recording of the entries `entries` makes: [url, headers, status, extra].
function craftedHar(name, entries) {
  const har = {
    log: {
      version: '1.2', creator: { name: 'test', version: '1' },
      entries: entries.map(({ url, method = 'GET', headers = [], cookies = [], status = 200, size = 12,
        mimeType = 'text/plain', text, time = 10 }) => ({
        startedDateTime: '2024-05-02T09:00:00.000Z', time,
        request: { method, url, httpVersion: 'HTTP/1.1', cookies, headers: headers.map(([n, v]) => ({ name: n, value: v })),
          queryString: [], headersSize: -1, bodySize: 0 },
        response: { status, statusText: '', httpVersion: 'HTTP/1.1', cookies: [], headers: [],
          content: { size, mimeType, ...(text === undefined ? {} : { text }) }, redirectURL: '', headersSize: -1, bodySize: size },
        cache: {}, timings: { send: 0, wait: time, receive: 0 },
      })),
    },
  };
  const file = join(work, name);
  // A lone surrogate escape, which JSON.stringify would not write.
  writeFileSync(file, JSON.stringify(har, null, 1).replaceAll('LONE', '\\ud800'));
  return file;
}

// What went wrong, and what did not: cut at %00, a name that failed, a lone
// surrogate read as U+FFFD; values that are not URL-encoded are none.
const problems = () => craftedHar('problems.har', [
  { url: 'http://a.test/plain', headers: [['Accept', 'image/png'], ['User-Agent', 'Mozilla/5.0 (X11)']] },
  { url: 'http://a.test/cut?x=ab%00cd&y=1', status: 404 },
  { url: 'http://a.test/name', headers: [['bad%zzname', 'v%41']], status: 500 },
  { url: 'http://a.test/lone?s=LONEx' },
  { url: 'http://a.test/decoded?q=caf%C3%A9' },
]);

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
  assert.deepEqual(await listed(page), [
    ['0', 'GET', '200', 'https://shop.example/search?café au lait', 'image/png', '70 B', '13 ms', '4 decodednot text'],
    ['1', 'POST', '200', 'https://shop.example/comment?draft', 'text/plain', '23 B', '13 ms', '3 decoded']]);
  assert.match(await page.textContent('#figures'), /decoded:request headers 4request cookies 4/);
  assert.match(await page.textContent('#figures'), /problems:noneleft as recorded, not URL-encoded:2 calls/);
  // The plug-in's own names, out of the way.
  assert.equal(await page.textContent('#figures details.plugin'), 'the plug-in\'s wordsfaults:DFE incorrect input data format 2');
  assert.equal(await page.locator('#figures details.plugin').getAttribute('open'), null);

  await openRow(page, 0);
  assert.deepEqual(await detailRow(page, 'requestHeaders', 'X-Display-Name'),
    ['X-Display-Name', 'Jürgen Müller', 'J%C3%BCrgen+M%C3%BCller', '']);
  // A value that is not URL-encoded stays as recorded, quietly.
  assert.deepEqual(await detailRow(page, 'requestHeaders', 'Accept'),
    ['Accept', 'image/png', '', 'left as recorded: not URL-encoded']);
  assert.equal(await page.locator('#detail [data-part="requestHeaders"] tr.kept').count(), 2);
  assert.equal(await page.locator('#detail [data-part="requestHeaders"] tr.changed').count(), 1);
  assert.equal(await page.locator('#detail tr.problem').count(), 0);
  // Bytes that are not text: as text with the bytes marked, then a hex dump.
  const city = await detailRow(page, 'requestCookies', 'city');
  assert.equal(city[1], 'not text: 6 bytesZ\\xFCrichhex00000000  5a fc 72 69 63 68                                 |Z.rich|');
  assert.match(city[3], /not text/);
  // The plug-in's calls, numbers and names in a part of their own.
  assert.match(await page.textContent('#detail details.calls'), /convertTo: the exchange5570944 \(0x550180\)request header, response header, search path, request cookies/);
  assert.equal(await page.locator('#detail details.calls').getAttribute('open'), null);

  await openRow(page, 1);
  assert.deepEqual(await detailRow(page, 'form', 'comment'), ['comment', '50% off!', '50%25+off%21', '']);
  assert.deepEqual(events, []);
  await context.close();
});

test('filters by URL, parameter name and value, and by problems', async () => {
  const { context, page, events } = await openPage(browser, pageFile(example, 'filter.html'));
  const cases = [['comment', '1 of 2 entries'], ['café', '1 of 2 entries'], ['50% OFF', '1 of 2 entries'],
    ['shop.example', '2 of 2 entries'], ['nothing like it', '0 of 2 entries'], ['', '2 of 2 entries']];
  for (const [words, shown] of cases) assert.equal(await filterBy(page, words), shown, words);
  assert.equal(await filterBy(page, 'comment'), '1 of 2 entries');
  assert.match(await page.locator('#list-rows .row').nth(0).textContent(), /^1POST/);
  await context.close();
  assert.deepEqual(events, []);
});

// On the fixtures, "only entries with problems" keeps the entries whose
// value was cut at %00, and nothing of what is only not URL-encoded.
test('only entries with problems keeps the entries where something went wrong', async () => {
  const cases = [[fixture('chromium-visit.har'), '1 of 17 entries', ['2']], [fixture('mitmproxy-visit.har'), '1 of 21 entries', ['2']],
    [fixture('mitmproxy-latin1.har'), '0 of 4 entries', []], [fixture('crafted-unknown-encoding.har'), '0 of 3 entries', []],
    [fixture('crafted-hostile.har'), '0 of 2 entries', []], [example, '0 of 2 entries', []],
    [problems(), '3 of 5 entries', ['1', '2', '3']]];
  for (const [har, shown, indexes] of cases) {
    const { context, page, events } = await openPage(browser, pageFile(har, 'problems.html'));
    await page.check('#problems-only');
    assert.equal(await shownCount(page), shown, har);
    assert.deepEqual((await listed(page)).map((cells) => cells[0]), indexes, har);
    await page.uncheck('#problems-only');
    assert.match(await shownCount(page), /^(\d+) of \1 entries$/);
    assert.deepEqual(events, [], har);
    await context.close();
  }
});

test('a row marks what went wrong in the words of the summary line', async () => {
  const { context, page, events } = await openPage(browser, pageFile(problems(), 'marks.html'));
  assert.deepEqual((await listed(page)).map((cells) => [cells[2], cells[3], cells[7]]), [
    ['200', 'http://a.test/plain', ''],
    ['404', 'http://a.test/cut?x=ab%00…&y=1', 'cut at %001 decoded'],
    ['500', 'http://a.test/name', 'name not converted'],
    ['200', 'http://a.test/lone?s=\ufffdx', 'lone surrogate replaced'],
    ['200', 'http://a.test/decoded?q=café', '1 decoded']]);
  assert.match(await page.textContent('#figures'),
    /problems:name not converted 1 callcut at %00 1 entrylone surrogate replaced 1 entry/);
  // Status coloured by its class.
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list-rows .row > :nth-child(3)')]
    .map((cell) => cell.className)), ['status-2xx', 'status-4xx', 'status-5xx', 'status-2xx', 'status-2xx']);
  await openRow(page, 2);
  const name = await detailRow(page, 'requestHeaders', 'bad%zzname');
  assert.equal(name[3], 'name not converted: not URL-encoded; left as recorded: not URL-encoded');
  assert.equal(await page.locator('#detail [data-part="requestHeaders"] tr.problem').count(), 1);
  await openRow(page, 1);
  assert.match((await detailRow(page, 'query', 'x'))[3], /^cut at %00: the decoded text ends where the recording has %00$/);
  assert.deepEqual(events, []);
  await context.close();
});

test('recorded markup shows as text and runs nothing', async () => {
  const { context, page, events } = await openPage(browser, pageFile(fixture('crafted-hostile.har'), 'hostile.html'));
  const hostile = ['<script>alert(1)</script>', '"><img src=x onerror=alert(2)>', '<script>alert(3)</script>',
    '"><img src=x onerror=alert(5)>', '</script><script>alert(6)</script><!--'];
  await openRow(page, 0);
  const first = await page.textContent('#detail');
  for (const text of hostile) assert.ok(first.includes(text), text);
  assert.deepEqual((await detailRow(page, 'query', 'q')).slice(0, 3),
    ['q', '<script>alert(1)</script>', '%3Cscript%3Ealert%281%29%3C%2Fscript%3E']);
  // A decoded name, its recorded text beneath it.
  assert.deepEqual((await detailRow(page, 'requestHeaders', '"><img src=x onerror=alert(4)>')).slice(0, 2),
    ['"><img src=x onerror=alert(4)>recorded name%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert%284%29%3E', 'header-name']);

  await openRow(page, 1);
  const second = await page.textContent('#detail');
  for (const text of ['"><img src=x onerror=alert(8)>', '<script>alert(10)</script>', '</script><script>alert(11)</script><!--'])
    assert.ok(second.includes(text), text);
  assert.match(await page.locator('#list-rows .row').nth(1).textContent(), /<script>alert\(9\)<\/script>/);
  assert.equal(await filterBy(page, '<script>alert(9)'), '1 of 2 entries');
  // Found in a response body: the row says where.
  assert.equal(await filterBy(page, 'alert(11)'), '1 of 2 entries');
  assert.equal(await page.textContent('#list-rows .row .where'), 'in response body');

  // Nothing of the data became an element: the page's own script, the
  // figures and the details' chunks are all (the list's chunks are dropped
  // once read).
  assert.equal(await page.locator('img').count(), 0);
  assert.deepEqual(await page.evaluate(() => [...document.scripts].map((script) => script.id || script.className || 'page')),
    ['figures-data', 'page', 'dfe-details']);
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
  for (const word of ['innerHTML', 'outerHTML', 'insertAdjacentHTML', 'document.write', 'eval(', 'Function(', 'createObjectURL']) {
    assert.ok(!script.includes(word), word);
  }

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
  // The links of the page go nowhere but inside it.
  await openRow(page, 0);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('a')].map((a) => a.getAttribute('href'))), ['#entry=0']);
  await context.close();
});

test('an encoded recording shows the encoded values, and its rows what encoding changed', async () => {
  const decoded = join(work, 'decoded.har');
  execFileSync(env('DFE_CONVERT'), ['--format', 'har', '-o', decoded, 'har', example]);
  const { context, page, events } = await openPage(browser, pageFile(decoded, 'encoded.html', ['--encode']));
  assert.match(await page.textContent('#conversion'), /2 entries encoded with convertFrom/);
  assert.deepEqual((await listed(page)).map((cells) => cells[7]), ['2 encodednot text', '1 encoded']);
  assert.match(await page.textContent('#figures'), /encoded:request headers 4/);
  assert.match(await page.textContent('#figures'), /problems:none/);
  await page.check('#problems-only');
  assert.equal(await shownCount(page), '0 of 2 entries');
  await page.uncheck('#problems-only');
  await openRow(page, 0);
  assert.deepEqual(await detailRow(page, 'requestHeaders', 'X-Display-Name'),
    ['X-Display-Name', 'J%C3%BCrgen%20M%C3%BCller', 'Jürgen Müller', '']);
  assert.match((await detailRow(page, 'requestHeaders', 'Accept'))[3], /left as recorded/);
  assert.equal(await page.locator('#detail tr.problem').count(), 0);
  assert.deepEqual(events, []);
  await context.close();
});

// ---- reading safely ----

test('invisible characters, escaped delimiters and bytes that are not UTF-8 are shown as what they are', async () => {
  const har = craftedHar('safer.har', [
    { url: 'http://a.test/bidi?f=invoice%E2%80%AEgnp.exe&z=a%E2%80%8Bb', headers: [['X-File', 'invoice\u202Egnp.exe']] },
    { url: 'http://a.test/who?user=alice%26role%3Dadmin&next=%2Fhome%3Fa%3D1%23top&p=1%2B1' },
    { url: 'http://a.test/latin?city=Z%FCrich&name=M%FCller+Hans' },
    { url: 'http://a.test/page?a=1#section-2' },
    { url: 'http://a.test/surrogate?s=%ED%A0%80&t=%C3%A9' },
  ]);
  const { context, page, events } = await openPage(browser, pageFile(har, 'safer.html'));
  const urls = (await listed(page)).map((cells) => cells[3]);
  assert.deepEqual(urls, [
    'http://a.test/bidi?f=invoiceU+202Egnp.exe&z=aU+200Bb',
    'http://a.test/who?user=alice%26role%3Dadmin&next=%2Fhome%3Fa%3D1%23top&p=1%2B1',
    'http://a.test/latin?city=Z\\xFCrich&name=M\\xFCller Hans',
    'http://a.test/page?a=1#section-2',
    // UTF-8's form of a surrogate is no UTF-8: three bytes.
    'http://a.test/surrogate?s=\\xED\\xA0\\x80&t=é']);
  // Each stands apart as an element of its own, the character itself gone.
  const kinds = await page.evaluate(() => [...document.querySelectorAll('#list-rows .row .url')].map((url) =>
    [...url.querySelectorAll('.invisible, .escaped, .byte')].map((piece) => piece.className + ':' + piece.textContent)));
  assert.deepEqual(kinds, [['invisible:U+202E', 'invisible:U+200B'],
    ['escaped:%26', 'escaped:%3D', 'escaped:%2F', 'escaped:%3F', 'escaped:%3D', 'escaped:%23', 'escaped:%2B'],
    ['byte:\\xFC', 'byte:\\xFC'], [], ['byte:\\xED', 'byte:\\xA0', 'byte:\\x80']]);
  assert.equal(await page.evaluate(() => document.getElementById('list-rows').textContent.includes('\u202E')), false);
  await openRow(page, 0);
  // In the detail too, wherever the text is shown.
  assert.deepEqual(await detailRow(page, 'requestHeaders', 'X-File'),
    ['X-File', 'invoiceU+202Egnp.exe', '', 'left as recorded: not URL-encoded']);
  assert.equal(await page.evaluate(() => document.getElementById('detail').textContent.includes('\u202E')), false);
  assert.equal(await page.locator('#detail h2 .invisible').count(), 2);
  // Decoded values stay as they decoded: the query's value is its text.
  assert.deepEqual((await openRow(page, 1), await detailRow(page, 'query', 'user')).slice(0, 3),
    ['user', 'alice&role=admin', 'alice%26role%3Dadmin']);
  assert.deepEqual(events, []);
  await context.close();
});

// ---- what a network panel has ----

function panelHar() {
  const json = JSON.stringify({ user: { name: 'Jürgen', roles: ['admin', 'dev'] } });
  return craftedHar('panel.har', [
    { url: 'http://a.test/a?q=1', method: 'GET', status: 200, size: 5000, time: 30, mimeType: 'text/html' },
    { url: 'http://a.test/b', method: 'POST', status: 404, size: 10, time: 300, mimeType: 'application/json', text: json,
      headers: [['X-Trace', 'Needle-In-Header']], cookies: [{ name: 'sid', value: 'cookie-value-42' }] },
    { url: 'http://a.test/c', method: 'PUT', status: 500, size: 700, time: 5, mimeType: 'image/png',
      text: 'A'.repeat(10000) },
    { url: 'http://a.test/d', method: 'DELETE', status: 302, size: 0, time: 1000, mimeType: 'text/plain',
      headers: Array.from({ length: 80 }, (_, i) => ['X-Many-' + i, 'v' + i]) },
  ]);
}

test('columns sort by index, method, status, size, time and URL', async () => {
  const { context, page, events } = await openPage(browser, pageFile(panelHar(), 'sort.html'));
  const column = async (n) => (await listed(page)).map((cells) => cells[n]);
  assert.deepEqual(await column(5), ['5.0 kB', '10 B', '700 B', '0 B']);
  assert.deepEqual(await column(6), ['30 ms', '300 ms', '5 ms', '1.00 s']);
  assert.deepEqual(await column(4), ['text/html', 'application/json', 'image/png', 'text/plain']);
  const sorted = async (key) => {
    await page.click(`#list-head [data-sort="${key}"]`);
    return column(0);
  };
  assert.deepEqual(await sorted('status'), ['0', '3', '1', '2']);
  assert.equal(await page.getAttribute('#list-head [data-sort="status"]', 'aria-sort'), 'ascending');
  assert.deepEqual(await sorted('status'), ['2', '1', '3', '0']);
  assert.equal(await page.getAttribute('#list-head [data-sort="status"]', 'aria-sort'), 'descending');
  assert.deepEqual(await sorted('size'), ['3', '1', '2', '0']);
  assert.deepEqual(await sorted('time'), ['2', '0', '1', '3']);
  assert.deepEqual(await sorted('method'), ['3', '0', '1', '2']);
  assert.deepEqual(await sorted('url'), ['0', '1', '2', '3']);
  assert.deepEqual(await sorted('url'), ['3', '2', '1', '0']);
  assert.deepEqual(await sorted('index'), ['0', '1', '2', '3']);
  assert.deepEqual(events, []);
  await context.close();
});

test('the filter reads every part, names where it found the words and marks them', async () => {
  const { context, page, events } = await openPage(browser, pageFile(panelHar(), 'search.html'));
  const cases = [['needle-in', 'request headers'], ['cookie-value-42', 'request cookies'], ['roles', 'response body'],
    ['delete', 'method'], ['404', 'status'], ['image/png', 'type']];
  for (const [words, where] of cases) {
    assert.equal(await filterBy(page, words), '1 of 4 entries', words);
    assert.equal(await page.textContent('#list-rows .row .where'), 'in ' + where, words);
  }
  assert.equal(await filterBy(page, 'a.test/c'), '1 of 4 entries');
  assert.equal(await page.locator('#list-rows .row .where').count(), 0);
  assert.equal(await page.textContent('#list-rows .row .url mark'), 'a.test/c');
  // Marked in the detail where it is found.
  assert.equal(await filterBy(page, 'NEEDLE'), '1 of 4 entries');
  await openRow(page, 0);
  // In the header and in the block of headers it is in, as recorded.
  assert.deepEqual(await page.locator('#detail mark').allTextContents(), ['Needle', 'Needle']);
  // Another filter marks its own words in the entry opened.
  assert.equal(await filterBy(page, 'in-header'), '1 of 4 entries');
  await page.waitForSelector('#detail[data-detail-entry="1"]');
  assert.deepEqual(await page.locator('#detail mark').allTextContents(), ['In-Header', 'In-Header']);
  assert.deepEqual(events, []);
  await context.close();
});

test('list and detail side by side, the list kept in view; request and response side by side when wide', async () => {
  const file = pageFile(panelHar(), 'layout.html');
  const wide = await openPage(browser, file, { viewport: { width: 1920, height: 1000 } });
  await openRow(wide.page, 1);
  const box = (selector) => wide.page.locator(selector).boundingBox();
  const list = await box('#list'), detail = await box('#detail');
  assert.ok(list.x + list.width <= detail.x + 1, 'the list left of the detail');
  assert.ok(list.y < 400 && detail.y < 400);
  const request = await box('#detail [data-side="request"]'), response = await box('#detail [data-side="response"]');
  assert.ok(request.x + request.width <= response.x + 1 && Math.abs(request.y - response.y) < 2, 'side by side');
  // Reading a long detail scrolls it, not the list.
  await wide.page.evaluate(() => { document.getElementById('detail').scrollTop = 10000; });
  assert.deepEqual(await box('#list'), list);
  assert.equal(await wide.page.evaluate(() => document.scrollingElement.scrollTop), 0);
  await wide.context.close();

  const narrow = await openPage(browser, file, { viewport: { width: 1000, height: 900 } });
  await openRow(narrow.page, 1);
  const top = await narrow.page.locator('#detail [data-side="request"]').boundingBox();
  const bottom = await narrow.page.locator('#detail [data-side="response"]').boundingBox();
  assert.ok(bottom.y >= top.y + top.height - 1, 'one above the other');
  assert.deepEqual([...wide.events, ...narrow.events], []);
  await narrow.context.close();
});

test('a link opens its entry, and a reload keeps it', async () => {
  const file = pageFile(panelHar(), 'link.html');
  const { context, page, events } = await openPage(browser, file, { hash: '#entry=2' });
  await page.waitForSelector('#detail[data-detail-entry="2"]');
  await openRow(page, 1);
  assert.match(page.url(), /#entry=1$/);
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  await page.waitForSelector('#detail[data-detail-entry="1"]');
  assert.equal(await page.getAttribute('#list-rows .row.selected', 'data-position'), '1');
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#detail'), true);
  assert.doesNotMatch(page.url(), /#/);
  // The link names the entry by its index in the recording, not its place in the page.
  const some = await openPage(browser, pageFile(panelHar(), 'some.html', ['--entries', '1-3']), { hash: '#entry=3' });
  await some.page.waitForSelector('#detail[data-detail-entry="3"]');
  assert.equal(await some.page.getAttribute('#list-rows .row.selected', 'data-position'), '2');
  await openRow(some.page, 0);
  assert.match(some.page.url(), /#entry=1$/);
  assert.deepEqual(some.events, []);
  await some.context.close();
  const missing = await openPage(browser, file, { hash: '#entry=99' });
  assert.match(await missing.page.textContent('#status'), /There is no entry 99 in this page/);
  assert.deepEqual([...events, ...missing.events], []);
  await context.close();
  await missing.context.close();
});

test('the keyboard moves, opens and closes, and / goes to the filter', async () => {
  const { context, page, events } = await openPage(browser, pageFile(panelHar(), 'keys.html'));
  const opened = () => page.getAttribute('#detail', 'data-detail-entry');
  const press = async (key, entry) => {
    await page.keyboard.press(key);
    if (entry !== null) await page.waitForSelector(`#detail[data-detail-entry="${entry}"]`);
  };
  await page.focus('#list');
  await press('Enter', '0');
  await press('ArrowDown', '1');
  await press('ArrowDown', '2');
  await press('ArrowUp', '1');
  await press('End', '3');
  await press('ArrowDown', '3');
  await press('Home', '0');
  assert.equal(await opened(), '0');
  await press('Escape', null);
  assert.equal(await page.isHidden('#detail'), true);
  await press('/', null);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'filter');
  await page.keyboard.type('put');
  await page.waitForFunction(() => document.getElementById('shown').dataset.filter === 'put');
  assert.equal(await page.inputValue('#filter'), 'put');
  assert.deepEqual(events, []);
  await context.close();
});

test('copy buttons give the decoded value and the decoded URL', async () => {
  const har = craftedHar('copy.har', [{ url: 'http://a.test/s?q=caf%C3%A9+au+lait', headers: [['X-Name', 'J%C3%BCrgen']] }]);
  const copied = () => {
    window.copiedTexts = [];
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (text) => { window.copiedTexts.push(text); } } });
  };
  const { context, page, events } = await openPage(browser, pageFile(har, 'copy.html'), { before: copied });
  await openRow(page, 0);
  await page.click('#detail [data-part="requestHeaders"] tr:nth-child(2) .copy');
  await page.click('#detail h2 .copy');
  assert.deepEqual(await page.evaluate(() => window.copiedTexts), ['Jürgen', 'http://a.test/s?q=café au lait']);
  assert.deepEqual(events, []);
  await context.close();
});

test('JSON bodies laid out, long values and big parts shortened with "show all", bytes as a hex dump', async () => {
  const { context, page, events } = await openPage(browser, pageFile(panelHar(), 'bodies.html'));
  await openRow(page, 1);
  const body = await page.textContent('#detail [data-field="responseBody"] td:nth-child(2)');
  assert.equal(body, 'JSON, laid out' + JSON.stringify({ user: { name: 'Jürgen', roles: ['admin', 'dev'] } }, null, 2));
  await openRow(page, 2);
  const long = '#detail [data-field="responseBody"] td:nth-child(2) pre';
  assert.equal((await page.textContent(long)).length, 4096);
  await page.click('#detail [data-field="responseBody"] .show-all');
  assert.equal((await page.textContent(long)).length, 10000);
  await openRow(page, 3);
  const rows = '#detail [data-part="requestHeaders"] tr';
  assert.equal(await page.locator(rows).count(), 51);
  await page.click('#detail [data-part="requestHeaders"] .show-all');
  assert.equal(await page.locator(rows).count(), 81);
  assert.deepEqual(events, []);
  await context.close();

  // Bytes that are not text: offsets, hex and a text column, 16 a line.
  const bytes = craftedHar('bytes.har', [{ url: 'http://a.test/?b=' + '%FF%01AB'.repeat(5) }]);
  const hex = await openPage(browser, pageFile(bytes, 'bytes.html'));
  await openRow(hex.page, 0);
  assert.equal(await hex.page.textContent('#detail [data-part="query"] pre.hex'),
    '00000000  ff 01 41 42 ff 01 41 42  ff 01 41 42 ff 01 41 42  |..AB..AB..AB..AB|\n' +
    '00000010  ff 01 41 42                                       |..AB|');
  assert.deepEqual(hex.events, []);
  await hex.context.close();
});

test('dark when the system is', async () => {
  const file = pageFile(example, 'dark.html');
  const background = async (colorScheme) => {
    const { context, page } = await openPage(browser, file, { colorScheme });
    const color = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    await context.close();
    return color;
  };
  assert.equal(await background('light'), 'rgb(255, 255, 255)');
  assert.equal(await background('dark'), 'rgb(13, 17, 23)');
});

// ---- a page that cannot open says why ----

test('a page cut short, damaged, or in a browser without DecompressionStream says why', async () => {
  const file = pageFile(fixture('chromium-visit.har'), 'whole.html');
  const html = readFileSync(file, 'utf8');
  const cut = join(work, 'cut.html');
  writeFileSync(cut, html.slice(0, html.indexOf('class="dfe-details"') + 200));
  const short = await openPage(browser, cut);
  assert.equal(await shownCount(short.page), '17 of 17 entries');
  await short.page.waitForSelector('body[data-failed]');
  assert.match(await short.page.textContent('#status'), /^This page ends early: the file was cut short\. The list is whole, but only 0 of 1 parts/);
  await short.page.locator('#list-rows .row').nth(0).click();
  await short.page.waitForFunction(() => /cannot be shown/.test(document.getElementById('detail').textContent));
  assert.equal(await short.page.textContent('#detail'),
    'Entry 0 cannot be shown: the file was cut short before this entry\'s details.');
  await short.context.close();

  const damaged = join(work, 'damaged.html');
  writeFileSync(damaged, html.replace(/(class="dfe-rows">)([A-Za-z0-9+/]{40})/, '$1AAAA$2'));
  const broken = await openPage(browser, damaged, { ready: false });
  await broken.page.waitForSelector('body[data-failed]');
  assert.match(await broken.page.textContent('#status'), /^This page cannot open: part 1 of its list is damaged/);
  await broken.context.close();

  const old = await openPage(browser, file, { ready: false, before: () => { delete window.DecompressionStream; } });
  await old.page.waitForSelector('body[data-failed]');
  assert.match(await old.page.textContent('#status'), /^This page cannot open in this browser: it lacks DecompressionStream/);
  await old.context.close();
});

test('the screenshots of a recording for the README, light and dark', async () => {
  // Run beside the recording, as a user does: the page names it so.
  const visit = pageFile('chromium-visit.har', 'visit.html', [], env('DFE_FIXTURES'));
  const directory = process.env.DFE_SCREENSHOTS || join(work, 'shots');
  mkdirSync(directory, { recursive: true });
  for (const colorScheme of ['light', 'dark']) {
    const { context, page, events } = await openPage(browser, visit, { colorScheme, viewport: { width: 1600, height: 900 } });
    assert.equal(await page.title(), 'dfe-convert: chromium-visit.har');
    assert.equal(await shownCount(page), '17 of 17 entries');
    assert.equal(await openRow(page, 2), '2');
    assert.equal(await page.locator('#detail').getAttribute('data-detail-entry'), '2');
    await page.screenshot({ path: join(directory, `html-page-${colorScheme}.png`) });
    assert.deepEqual(events, []);
    await context.close();
  }
});
