// The report page at scale: makes N tiny pictures (100,000 unless given), runs `hgm report` on
// them, then opens the page in headless Chromium and times its opening, sorting and filtering,
// and says how big the folder is beside the pictures, by what it holds.
//
//   node bench/report_page.mjs HGM_BINARY WORK_DIR [PICTURES] [JOBS]
//
// Chromium is driven through the browser test's playwright-core (bash setup.sh --test installs
// it into tests/report/node_modules). The bounds it checks are the browser test's: the page opens
// within 2 s, each sort and filter within 200 ms; it exits 1 when one is missed.
import { execFile } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { tinyPicture } from '../tests/report/tiny_pictures.mjs';

const run = promisify(execFile);
const require = createRequire(new URL('../tests/report/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [hgm, workDir, picturesArg, jobsArg] = process.argv.slice(2);
if (!hgm || !workDir) {
  console.error('usage: node bench/report_page.mjs HGM_BINARY WORK_DIR [PICTURES] [JOBS]');
  process.exit(2);
}
const kPictures = Number(picturesArg ?? 100000);
const kJobs = Number(jobsArg ?? 4);
const kOpenBoundMs = 2000;
const kActBoundMs = 200;

// Bytes of every file under `path`, by the kind of file: what the sizes are made of.
function sizes(path, into = {}) {
  for (const entry of readdirSync(path, { withFileTypes: true })) {
    const full = join(path, entry.name);
    if (entry.isDirectory()) {
      sizes(full, into);
      continue;
    }
    const kind = entry.name === 'thumb.png' ? 'thumbnails'
      : /^(red|green|blue|bright|palette)\.png$/.test(entry.name) ? 'charts and sheets'
        : entry.name === 'analysis.json' ? 'analysis.json files'
          : path.endsWith('report-data') ? 'report-data (sections)' : entry.name;
    into[kind] = (into[kind] ?? 0) + statSync(full).size;
  }
  return into;
}

const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;

rmSync(workDir, { recursive: true, force: true });
mkdirSync(join(workDir, 'in'), { recursive: true });
let started = Date.now();
const list = [];
let pictureBytes = 0;
for (let i = 0; i < kPictures; ++i) {
  const name = `in/p${String(i).padStart(6, '0')}.bmp`;
  const picture = tinyPicture(i);
  writeFileSync(join(workDir, name), picture);
  pictureBytes += picture.length;
  list.push(name);
}
writeFileSync(join(workDir, 'list.txt'), list.join('\n') + '\n');
console.log(`${kPictures} pictures (${mb(pictureBytes)}) made in ${Date.now() - started} ms`);
started = Date.now();
await run(hgm, ['report', '-q', '-j', String(kJobs), '--files-from', 'list.txt', '-o', 'page'],
          { cwd: workDir, maxBuffer: 64 << 20 });
console.log(`hgm report -j ${kJobs}: ${Date.now() - started} ms`);
const folder = sizes(join(workDir, 'page'));
const total = Object.values(folder).reduce((a, b) => a + b, 0);
console.log(`the report folder: ${mb(total)}, ${(total / pictureBytes).toFixed(1)} times the ` +
            'pictures; of it:');
for (const [kind, bytes] of Object.entries(folder).sort((a, b) => b[1] - a[1])) {
  console.log(`  ${kind.padEnd(24)} ${mb(bytes).padStart(10)}  ` +
              `${(bytes / kPictures).toFixed(0).padStart(6)} bytes a picture`);
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
const page = await context.newPage();
const problems = [];
page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
started = Date.now();
await page.goto(pathToFileURL(join(workDir, 'page', 'index.html')).href, { waitUntil: 'load' });
await page.evaluate(() => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(resolve))));
const opened = Date.now() - started;

// Runs `act` in the page and times it until the next frame is painted; null when the page has
// not what it acts on (an earlier version's page, measured for comparison).
async function timed(act) {
  return page.evaluate(async (source) => {
    const begun = performance.now();
    if ((0, eval)(source)() === false) return null;
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    return performance.now() - begun;
  }, `(${act})`);
}
const heading = (n) => `() => document.querySelector('#summary th:nth-child(${n}) button').click()`;
const field = (selector, value) => `() => {
  const field = document.querySelector('${selector}');
  if (!field) return false;
  field.value = '${value}';
  field.dispatchEvent(new Event('input', { bubbles: true }));
}`;
const times = {
  'sort by distinct colours': await timed(heading(6)),
  'sort reversed': await timed(heading(6)),
  'sort by file': await timed(heading(2)),
  'sort by mean brightness': await timed(heading(7)),
  'filter by name': await timed(field('#summary input.name', 'p01')),
  'filter by a range': await timed(field('#summary th[data-key=mean] input.max', '100')),
  'filters cleared': await timed(`() => {
    const reset = document.getElementById('filter-reset');
    if (!reset) return false;
    reset.click();
  }`),
};
const shown = await page.evaluate(() =>
  document.getElementById('summary-count')?.textContent ??
  `${document.querySelectorAll('#summary tbody tr').length} rows`);
await browser.close();

console.log(`the page: ${mb(statSync(join(workDir, 'page', 'index.html')).size)}, opened and ` +
            `painted in ${opened} ms (bound ${kOpenBoundMs} ms); ${shown}`);
let missed = opened >= kOpenBoundMs;
for (const [what, ms] of Object.entries(times)) {
  const took = ms === null ? 'n/a' : `${ms.toFixed(0)} ms`;
  console.log(`  ${what.padEnd(26)} ${took.padStart(8)} (bound ${kActBoundMs} ms)`);
  missed ||= ms === null || ms >= kActBoundMs;
}
for (const problem of problems) console.log(problem);
process.exit(missed || problems.length > 0 ? 1 : 0);
