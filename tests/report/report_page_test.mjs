// The report page in a real browser: headless Chromium opens the pages `hgm report` writes, and
// the designer's view of each edition's control, with every request that is not for a file on
// this machine failing the test.
//
// Run by ctest (browser.ReportPage) as
//   node report_page_test.mjs WORK_DIR
// on the pages make_pages.mjs left in WORK_DIR (the fixture browser.MakePages). It leaves
// WORK_DIR/report-screenshot.png (the top of the small page) and WORK_DIR/report-overview.png
// (the large page's overview); docs/report.png and docs/report-overview.png are copies of them,
// and the test says when they differ.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let chromium;
try {
  ({ chromium } = require('playwright-core'));
} catch {
  console.error('playwright-core is not installed: run setup.sh (npm ci in tests/report)');
  process.exit(1);
}

const [workDir] = process.argv.slice(2);
if (!workDir) {
  console.error('usage: node report_page_test.mjs WORK_DIR');
  process.exit(2);
}
const made = JSON.parse(readFileSync(join(workDir, 'pages.json'), 'utf8'));
const browserPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
const kPictures = made.pictures;
const kOpenBoundMs = 2000;
const kActBoundMs = 200;

let browser;
const small = join(workDir, 'small');
const large = join(workDir, 'large');

before(async () => {
  browser = await chromium.launch({
    executablePath: browserPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
});

after(async () => {
  await browser?.close();
});

// A page whose every request is checked: file: and data: pass, anything else fails the request
// and is recorded, as are script errors.
async function openPage(t, folder, options = {}, pagePath = join(folder, 'page', 'index.html')) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, ...options });
  const page = await context.newPage();
  const problems = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('file:') || url.startsWith('data:')) return route.continue();
    problems.push(`request left the machine: ${url}`);
    return route.abort();
  });
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
  t.after(() => context.close());
  const url = pathToFileURL(pagePath).href;
  const started = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  const elapsed = Date.now() - started;
  return { page, problems, elapsed, started };
}

// The page shows its first page of sections once report-data/pictures-1.js has come.
async function sectionsShown(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('section.picture').length === n,
                             count);
}

test('every image loads, nothing leaves the machine, no script error', async (t) => {
  const { page, problems } = await openPage(t, small);
  await sectionsShown(page, 3);
  const images = await page.evaluate(async () => {
    const all = Array.from(document.images);
    const loaded = await Promise.all(all.map((img) => {
      img.loading = 'eager';
      return img.decode().then(() => img.naturalWidth > 0, () => false);
    }));
    // An image without a text of its own is one beside its name in a link, marked as such.
    const named = (img) => img.alt || (img.hasAttribute('alt') && img.closest('a')?.textContent);
    return { count: all.length, loaded: loaded.filter(Boolean).length,
             withoutAlt: all.filter((img) => !named(img)).length };
  });
  // Three readable pictures: in the overview, each among the three at either end of each of
  // three measures; in the table a thumbnail each; in its section its thumbnail and four charts,
  // and one palette sheet.
  assert.equal(images.count, 6 * 3 + 3 + 3 * 5 + 1);
  assert.equal(images.loaded, images.count);
  assert.equal(images.withoutAlt, 0);
  const failures = await page.locator('.failures li').allTextContents();
  assert.equal(failures.length, 1);
  assert.match(failures[0], /^in\/broken\.png: /);
  // Every table has headers, each saying whether it heads a column or a row; every chart drawn
  // in the page has a name for a screen reader.
  const headers = await page.evaluate(() => ({
    tables: document.querySelectorAll('table').length,
    withHeaders: Array.from(document.querySelectorAll('table')).filter((t) => t.querySelector('th'))
      .length,
    unscoped: Array.from(document.querySelectorAll('th'))
      .filter((th) => !['col', 'row'].includes(th.scope)).length,
    unnamedCanvases: Array.from(document.querySelectorAll('canvas'))
      .filter((c) => c.getAttribute('role') !== 'img' || !c.getAttribute('aria-label')).length,
  }));
  assert.ok(headers.tables > 3);
  assert.deepEqual(headers, { tables: headers.tables, withHeaders: headers.tables, unscoped: 0,
                              unnamedCanvases: 0 });
  assert.deepEqual(problems, []);
});

// Every frame of a file has its own section, named by its frame, with its own thumbnail and
// charts; with --alpha channel each section shows the alpha chart and its statistics.
test('every frame has its section, the alpha channel its chart', async (t) => {
  const { page, problems } = await openPage(t, join(workDir, 'frames'));
  await sectionsShown(page, 4);
  assert.deepEqual(await page.locator('section.picture h2').allTextContents(),
                   ['in/pages.tif [frame 1 of 3]', 'in/pages.tif [frame 2 of 3]',
                    'in/pages.tif [frame 3 of 3]', 'in/half.tif']);
  const sizes = await page.evaluate(async () => Promise.all(
    Array.from(document.querySelectorAll('section.picture img.thumb')).map(async (img) => {
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    })));
  assert.deepEqual(sizes, [[40, 30], [30, 40], [20, 20], [32, 16]], 'each frame its own');
  const loaded = await page.evaluate(() => Promise.all(Array.from(document.images).map((img) => {
    img.loading = 'eager';
    return img.decode().then(() => img.naturalWidth > 0, () => false);
  })));
  assert.ok(loaded.every(Boolean), JSON.stringify(loaded));
  // Five charts a section, the last the alpha channel's; its statistics below the four.
  assert.equal(await page.locator('section.picture img.chart').count(), 4 * 5);
  assert.deepEqual(await page.locator('section.picture figure:has(img.chart) figcaption')
    .evaluateAll((captions) => captions.slice(0, 5).map((c) => c.textContent)),
                   ['red', 'green', 'blue', 'bright', 'alpha']);
  assert.deepEqual(await page.locator('section.picture:last-child table.stats tr:last-child')
    .evaluate((row) => Array.from(row.cells).slice(0, 3).map((c) => c.textContent)),
                   ['alpha', '0', '255']);
  // The table's thumbnails are the frames' own too.
  const minis = await page.$$eval('#summary tbody img.mini', (imgs) => imgs.map((img) =>
    img.getAttribute('src')));
  assert.deepEqual(minis, ['pages/thumb.png', 'pages/frame2-thumb.png', 'pages/frame3-thumb.png',
                           'half/thumb.png']);
  assert.deepEqual(problems, []);
});

// With --depth 16 a section states its levels among the facts, its statistics on that scale.
test('a deeper picture shows its levels and statistics on their scale', async (t) => {
  const { page, problems } = await openPage(t, join(workDir, 'depth'));
  await sectionsShown(page, 1);
  const facts = await page.locator('section.picture table.facts tr').evaluateAll((rows) =>
    Object.fromEntries(rows.map((row) => [row.cells[0].textContent, row.cells[1].textContent])));
  assert.equal(facts.levels, '65536 levels');
  assert.equal(facts['stored depth'], '16 bits per sample');
  const bright = await page.locator('section.picture table.stats tr:last-child')
    .evaluate((row) => Array.from(row.cells).slice(0, 3).map((c) => c.textContent));
  assert.deepEqual(bright, ['bright', '1000', '60000']);
  assert.deepEqual(problems, []);
});

// The checks above hold only if the guard sees what it is there to see: a request for another
// machine (aborted before it goes out) and a script error, put into a page that has neither.
test('the guard records a request for another machine and a script error', async (t) => {
  const { page, problems } = await openPage(t, small);
  await page.evaluate(() => {
    const img = document.createElement('img');
    img.alt = 'probe';
    img.src = 'http://192.0.2.1/probe.png';
    document.body.append(img);
    setTimeout(() => { throw new Error('probe'); });
  });
  await page.waitForFunction(() => document.querySelector('img[alt=probe]').complete);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
  assert.ok(problems.includes('request left the machine: http://192.0.2.1/probe.png'),
            problems.join('\n'));
  assert.ok(problems.some((p) => p.startsWith('script error: ') && p.includes('probe')),
            problems.join('\n'));
});

// hgm demo writes its pictures and this same page on them, data files beside it.
test("hgm demo's page is the report page", async (t) => {
  const folder = join(small, 'in');
  const { page, problems } = await openPage(t, folder, {}, join(folder, 'index.html'));
  assert.deepEqual(await page.locator('#summary tbody tr td.file').allTextContents(),
                   ['in/demo-photo.png', 'in/demo-palette.bmp']);
  await sectionsShown(page, 2);
  assert.equal(await page.locator('section.picture figure.live').count(), 2);
  const images = await page.evaluate(() => Promise.all(Array.from(document.images).map((img) => {
    img.loading = 'eager';
    return img.decode().then(() => img.naturalWidth > 0, () => false);
  })));
  assert.deepEqual(images, Array(6 * 2 + 2 + 2 * 5 + 1).fill(true),
                   'the outliers, the table, thumbnails, charts and the sheet');
  for (const data of await page.locator('header .data a').all()) {
    const href = await data.getAttribute('href');
    assert.ok(statSync(join(folder, href)).size > 0, href);
  }
  await page.locator('figure.live').first().scrollIntoViewIfNeeded();
  await page.waitForFunction(() => document.querySelector('figure.live').drawn === true);
  assert.deepEqual(problems, []);
});

test('a click on a heading sorts the rows, a second reverses them', async (t) => {
  const { page, problems } = await openPage(t, small);
  const column = async (index) => page.$$eval('#summary tbody tr[data-i]',
    (rows, i) => rows.map((row) => row.cells[i].dataset.v), index);
  const colours = 5;  // distinct colours
  await page.click('#summary th:nth-child(6) button');
  const ascending = (await column(colours)).map(Number);
  assert.deepEqual(ascending, [...ascending].sort((a, b) => a - b));
  assert.equal(await page.getAttribute('#summary th:nth-child(6)', 'aria-sort'), 'ascending');
  await page.click('#summary th:nth-child(6) button');
  assert.deepEqual((await column(colours)).map(Number), [...ascending].reverse());
  await page.click('#summary th:nth-child(2) button');
  const files = await column(1);
  assert.equal(files.length, 3);
  assert.deepEqual(files, [...files].sort((a, b) => a.toLowerCase() < b.toLowerCase() ? -1 : 1));
  // Each row links to its picture's section.
  const href = await page.getAttribute('#summary tbody tr[data-i]:nth-child(2) a', 'href');
  await page.click('#summary tbody tr[data-i]:nth-child(2) a');
  await page.locator(`section${href}`).waitFor();
  assert.equal(await page.locator(`section${href}`).count(), 1);
  assert.deepEqual(problems, []);
});

test('the scale toggle redraws the chart, the pointer reads out a level', async (t) => {
  const { page, problems } = await openPage(t, small);
  const figure = page.locator('figure.live').first();
  await figure.scrollIntoViewIfNeeded();
  await page.waitForFunction(() => document.querySelector('figure.live').drawn === true);
  const pixels = () => figure.locator('canvas').evaluate((c) => c.toDataURL());
  const linear = await pixels();
  await figure.locator('button.scale').click();
  assert.equal(await figure.locator('button.scale').getAttribute('aria-pressed'), 'true');
  const logarithmic = await pixels();
  assert.notEqual(logarithmic, linear);
  await figure.locator('button.scale').click();
  assert.equal(await pixels(), linear);

  const box = await figure.locator('canvas').boundingBox();
  // Level 100 lies at 8 + 2 * 100 canvas pixels from the left.
  await page.mouse.move(box.x + (8 + 2 * 100 + 1) * box.width / 528, box.y + box.height / 2);
  const text = await figure.locator('output').textContent();
  const counts = await figure.evaluate((f) => f.counts.map((c) => c[100]));
  assert.equal(text, `level 100: red ${counts[0]}, green ${counts[1]}, blue ${counts[2]}, ` +
                     `brightness ${counts[3]}`);
  // The arrow keys step on from the level under the pointer.
  await figure.locator('canvas').focus();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowRight');
  assert.match(await figure.locator('output').textContent(), /^level 117: red \d+, /);
  assert.deepEqual(problems, []);
});

test('follows the dark preference and prints without its controls', async (t) => {
  const { page, problems } = await openPage(t, small, { colorScheme: 'dark' });
  await sectionsShown(page, 3);
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(background, 'rgb(21, 23, 26)');
  // The charts are pictures on white: in the dark they stand framed on white, not as holes.
  const chart = await page.locator('img.chart').first().evaluate((img) => {
    const style = getComputedStyle(img);
    return [style.backgroundColor, style.paddingTop];
  });
  assert.deepEqual(chart, ['rgb(255, 255, 255)', '4px']);
  // The drawn charts take the dark ground.
  await page.waitForFunction(() => document.querySelector('figure.dist').drawn === true);
  assert.equal(await page.locator('figure.dist canvas').first().evaluate((c) =>
    Array.from(c.getContext('2d').getImageData(1, 1, 1, 1).data).join(',')), '31,34,38,255');
  await page.emulateMedia({ media: 'print', colorScheme: 'dark' });
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor),
               'rgb(255, 255, 255)');
  assert.equal(await page.locator('button.scale').first().isVisible(), false);
  // Before printing every chart is drawn, on white whatever the screen's scheme.
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  const corners = await page.$$eval('figure.live canvas, figure.dist canvas', (all) =>
    all.map((c) => Array.from(c.getContext('2d').getImageData(1, 1, 1, 1).data).join(',')));
  assert.deepEqual(corners, Array(1 + 3 + 3).fill('255,255,255,255'),
                   'the collection\'s chart, each picture\'s and the distributions');
  assert.deepEqual(problems, []);
});

// The large page's rows as report.csv has them, to check what the table shows against.
function csvRows(folder) {
  const lines = readFileSync(join(folder, 'page', 'report.csv'), 'utf8').trim().split('\n');
  return lines.slice(1).map((line) => {
    const f = line.split(',');
    return { file: f[0], colors: Number(f[5]), mean: Number(f[6]) };
  });
}

// Runs `act` in the page and times it until the next frame is painted.
async function timed(page, act) {
  return page.evaluate(async (source) => {
    const started = performance.now();
    (0, eval)(source)();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    return performance.now() - started;
  }, `(${act})`);
}

test(`a page of ${kPictures} pictures opens within ${kOpenBoundMs} ms, sorts and filters ` +
     `within ${kActBoundMs} ms`, async (t) => {
  // Opened: from the start of the navigation to the first frame painted after the load event,
  // timed here; the browser's own figures for the same load are printed beside it.
  const { page, problems, started } = await openPage(t, large);
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const elapsed = Date.now() - started;
  const timing = await page.evaluate(() => {
    const navigation = performance.getEntriesByType('navigation')[0];
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    return { firstPaint: Math.round(paint?.startTime ?? -1),
             load: Math.round(navigation.loadEventEnd), bytes: navigation.decodedBodySize };
  });
  const expected = csvRows(large);
  assert.equal(expected.length, kPictures);
  assert.equal(await page.textContent('#summary-count'), `${kPictures} pictures`);
  const rendered = await page.locator('#summary tbody tr[data-i]').count();
  assert.ok(rendered > 5 && rendered < 100, `only a screenful of rows is made: ${rendered}`);
  assert.ok(elapsed < kOpenBoundMs, `opened in ${elapsed} ms`);

  // Sorting by distinct colours, then reversed: the first rows are the extremes of report.csv.
  const colours = [...expected].map((r) => r.colors).sort((a, b) => a - b);
  const shownColours = () => page.$$eval('#summary tbody tr[data-i]',
    (rows) => rows.slice(0, 5).map((row) => Number(row.cells[5].dataset.v)));
  const sortUp = await timed(page,
    () => document.querySelector('#summary th:nth-child(6) button').click());
  assert.deepEqual(await shownColours(), colours.slice(0, 5));
  const sortDown = await timed(page,
    () => document.querySelector('#summary th:nth-child(6) button').click());
  assert.deepEqual(await shownColours(), colours.slice(-5).reverse());
  const sortName = await timed(page,
    () => document.querySelector('#summary th:nth-child(2) button').click());

  // Filtering by name, then also by a range of mean brightness: as many rows as report.csv has.
  const byName = expected.filter((r) => r.file.includes('p01'));
  const filterName = await timed(page, () => {
    const field = document.querySelector('#summary input.name');
    field.value = 'P01';
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await page.textContent('#summary-count'), `${byName.length} of ${kPictures} pictures`);
  const dim = byName.filter((r) => r.mean >= 60 && r.mean <= 120);
  assert.ok(dim.length > 0 && dim.length < byName.length);
  await page.fill('#summary th[data-key=mean] input.min', '60');
  const filterRange = await timed(page, () => {
    const field = document.querySelector('#summary th[data-key=mean] input.max');
    field.value = '120';
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await page.textContent('#summary-count'), `${dim.length} of ${kPictures} pictures`);
  const names = await page.$$eval('#summary tbody tr[data-i] td.file', (cells) =>
    cells.map((c) => c.textContent));
  assert.deepEqual(names, dim.map((r) => r.file).sort().slice(0, names.length), 'still by name');
  const clear = await timed(page, () => document.getElementById('filter-reset').click());
  assert.equal(await page.textContent('#summary-count'), `${kPictures} pictures`);
  const times = { sortUp, sortDown, sortName, filterName, filterRange, clear };
  console.log(`# ${kPictures} pictures (${(timing.bytes / 1e6).toFixed(1)} MB page): opened and ` +
              `painted in ${elapsed} ms; the browser's first paint at ${timing.firstPaint} ms, ` +
              `load event done at ${timing.load} ms; ` + Object.entries(times).map(([k, v]) =>
                `${k} ${v.toFixed(0)} ms`).join(', '));
  for (const [what, ms] of Object.entries(times)) {
    assert.ok(ms < kActBoundMs, `${what} took ${ms.toFixed(0)} ms`);
  }

  // The last row, scrolled to, links to the last picture's section: its page of sections comes
  // and its chart is drawn, its pictures load.
  await page.click('#summary th:nth-child(1) button');
  await page.$eval('#summary-scroll', (box) => { box.scrollTop = box.scrollHeight; });
  await page.waitForFunction((n) => {
    const rows = document.querySelectorAll('#summary tbody tr[data-i]');
    return rows.length > 0 && rows[rows.length - 1].dataset.i === String(n - 1);
  }, kPictures);
  const href = await page.getAttribute('#summary tbody tr[data-i]:nth-last-child(2) a', 'href');
  assert.equal(href, `#img-${kPictures}`);
  await page.click('#summary tbody tr[data-i]:nth-last-child(2) a');
  const last = page.locator(`section${href} figure.live`);
  await last.waitFor();
  await page.waitForFunction((id) =>
    document.querySelector(`section${id} figure.live`).drawn === true, href);
  const images = await page.locator(`section${href} img`).evaluateAll((all) =>
    Promise.all(all.map((img) => img.decode().then(() => img.naturalWidth > 0, () => false))));
  assert.deepEqual(images, [true, true, true, true, true]);
  const perPage = 50;
  assert.equal(await page.locator('section.picture').count(), kPictures % perPage || perPage);
  assert.match(await page.textContent('#pictures .where'),
               new RegExp(`of ${kPictures} \\(page ${Math.ceil(kPictures / perPage)} of `));
  // The pager goes back a page; printing draws every chart of the page shown.
  await page.click('#pictures button.previous');
  await page.waitForFunction(() => document.querySelector('section.picture').id !== '');
  await page.waitForFunction((n) => document.querySelector('#pictures .where').textContent
    .startsWith(`pictures ${n - 49}`), Math.ceil(kPictures / perPage) * perPage - perPage);
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.equal(await page.evaluate(() =>
    Array.from(document.querySelectorAll('figure.live')).filter((f) => f.drawn).length),
    perPage + 1);
  // A bar of a distribution filters the table to its range.
  await page.locator('figure.dist[data-key=mean] canvas').scrollIntoViewIfNeeded();
  const bar = await page.locator('figure.dist[data-key=mean] canvas').boundingBox();
  await page.mouse.click(bar.x + bar.width / 2, bar.y + bar.height / 2);
  const [low, high] = await page.$$eval('#summary th[data-key=mean] input',
    (fields) => fields.map((f) => Number(f.value)));
  const inBar = expected.filter((r) => r.mean >= low && r.mean <= high).length;
  const countText = await page.textContent('#summary-count');
  assert.equal(countText, inBar === kPictures ? `${kPictures} pictures` :
    `${inBar} of ${kPictures} pictures`);
  assert.deepEqual(problems, []);
});

test('a screenshot of the report is saved', async (t) => {
  const { page, problems } = await openPage(t, small, { viewport: { width: 1100, height: 820 } });
  await sectionsShown(page, 3);
  await page.waitForFunction(() => document.querySelector('figure.live').drawn === true);
  const file = join(workDir, 'report-screenshot.png');
  await page.screenshot({ path: file });
  assert.ok(statSync(file).size < 150 * 1024, 'small enough for the README');
  // The overview of the large page, as the README shows it.
  const { page: overview } = await openPage(t, large, { viewport: { width: 1100, height: 820 } });
  await overview.waitForFunction(() => document.querySelector('figure.live').drawn === true);
  const overviewFile = join(workDir, 'report-overview.png');
  await overview.locator('section.overview').screenshot({ path: overviewFile });
  assert.ok(statSync(overviewFile).size < 150 * 1024, 'small enough for the README');
  // The README's copies are only noted when they differ: fonts differ from machine to machine.
  for (const [made, name] of [[file, 'report.png'], [overviewFile, 'report-overview.png']]) {
    const readme = new URL(`../../docs/${name}`, import.meta.url);
    if (!existsSync(readme) || !readFileSync(readme).equals(readFileSync(made))) {
      console.log(`# docs/${name} differs from ${made}; copy it there if the page changed`);
    }
  }
  assert.deepEqual(problems, []);
});

const editions = [
  { name: 'full', combos: 1 },
  { name: 'basic', combos: 0 },
];
for (const edition of editions) {
  test(`the designer's view of the ${edition.name} edition's control`,
    { skip: made.editions.includes(edition.name) ? false : 'the designer was not built' },
    async (t) => {
      const folder = join(workDir, `designer-${edition.name}`);
      const { page, problems } = await openPage(t, folder, {}, join(folder, 'index.html'));
      // Every control of the form is drawn with a tag naming its class and name, and each is in
      // the tree beside it.
      const drawn = await page.locator('.form .control').count();
      assert.ok(drawn >= 1);
      assert.equal(await page.locator('.form .tag').count(), drawn + 1, 'the form and its controls');
      assert.equal(await page.locator('.tree .node').count(), drawn + 1);
      assert.equal(await page.locator('.combo').count(), edition.combos);
      if (edition.combos) {
        assert.deepEqual(await page.locator('.combo .items > *').allTextContents(),
                         ['輝度', '赤色', '緑色', '青色']);
        assert.equal(await page.locator('.combo .field').textContent(), '', 'none selected');
      }
      // Every tag can be read, and the tree stands beside the form, not over it.
      for (const tag of await page.locator('.tag').all()) {
        assert.ok(await tag.isVisible(), await tag.textContent());
      }
      const form = await page.locator('.form').boundingBox();
      const tree = await page.locator('.tree').boundingBox();
      assert.ok(tree.x >= form.x + form.width,
                `${JSON.stringify(tree)} beside ${JSON.stringify(form)}`);
      // Each at the size it has on the form (a label without a caption is 0 wide), tagged with
      // its class.
      for (const control of await page.locator('.form .control').all()) {
        const box = await control.boundingBox();
        const size = await control.evaluate((e) => [e.style.width, e.style.height].map(parseFloat));
        assert.ok(Math.abs(box.width - size[0]) <= 2 && Math.abs(box.height - size[1]) <= 2,
                  `${JSON.stringify(box)} for ${size}`);
        const [className, tag] = await control.evaluate((e) =>
          [e.dataset.class, e.querySelector('.tag').textContent]);
        assert.ok(tag.includes(className), `${tag} names ${className}`);
      }
      await page.screenshot({ path: join(workDir, `designer-${edition.name}.png`) });
      assert.deepEqual(problems, []);
    });
}
