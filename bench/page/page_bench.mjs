// Usage: node page_bench.mjs NODE_MODULES_DIR WORK_DIR RUNS ENTRIES...
// For each ENTRIES, WORK_DIR holds ENTRIES.har and the page of it,
// ENTRIES.html. Times node reading and parsing the HAR in a process of its
// own, and the page in Debian's chromium: its first rows (the page's mark
// "dfe-first-rows", from the start of navigation), the whole list answering
// input ("dfe-ready") and every detail loaded (body[data-loaded]).
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, work, runsText, ...sizes] = process.argv.slice(2);
const runs = Number(runsText);
const { chromium } = createRequire(join(modules, 'package.json'))('playwright-core');
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Read and JSON.parse in a fresh node, as a tool of node would; null when
// node cannot (a file past the longest string V8 holds).
function nodeParse(file) {
  const script = `const t = performance.now(); JSON.parse(require('fs').readFileSync(${JSON.stringify(file)}, 'utf8'));
    console.log(performance.now() - t);`;
  const run = spawnSync(process.execPath, ['--max-old-space-size=16384', '-e', script], { encoding: 'utf8' });
  if (run.status !== 0) return { ms: null, why: (run.stderr.match(/Error: [^\n]*/) || ['failed'])[0] };
  return { ms: Number(run.stdout) };
}

const browser = await chromium.launch({
  executablePath: execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(),
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});
async function openPage(file) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto(pathToFileURL(file).href, { timeout: 600000 });
  await page.waitForSelector('body[data-ready]', { timeout: 600000 });
  await page.waitForSelector('body[data-loaded]', { timeout: 600000 });
  const times = await page.evaluate(() => {
    const mark = (name) => performance.getEntriesByName(name)[0].startTime;
    return { first: mark('dfe-first-rows'), ready: mark('dfe-ready'), loaded: performance.now() };
  });
  await context.close();
  return times;
}

const rows = [];
for (const entries of sizes) {
  const har = join(work, `${entries}.har`), html = join(work, `${entries}.html`);
  const parses = [];
  let why = '';
  for (let i = 0; i < runs; i++) {
    const parse = nodeParse(har);
    if (parse.ms === null) why = parse.why;
    else parses.push(parse.ms);
  }
  const pages = [];
  for (let i = 0; i < runs; i++) pages.push(await openPage(html));
  const node = parses.length ? median(parses) : null;
  const first = median(pages.map((p) => p.first));
  rows.push({
    entries, harMB: statSync(har).size / 1e6, pageMB: statSync(html).size / 1e6, node, why, first,
    ready: median(pages.map((p) => p.ready)), loaded: median(pages.map((p) => p.loaded)),
  });
}
await browser.close();

const f = (ms) => (ms === null ? '-' : (ms / 1000).toFixed(2) + ' s');
console.log('| entries | HAR | page | page / HAR | node read + JSON.parse | first entries | first / node | list ready | all details |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.entries} | ${r.harMB.toFixed(0)} MB | ${r.pageMB.toFixed(0)} MB | ${(r.pageMB / r.harMB).toFixed(2)}x | ` +
    `${r.node === null ? 'cannot: ' + r.why : f(r.node)} | ${f(r.first)} | ` +
    `${r.node === null ? '-' : (r.first / r.node).toFixed(2) + 'x'} | ${f(r.ready)} | ${f(r.loaded)} |`);
}
