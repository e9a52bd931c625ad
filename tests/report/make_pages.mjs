// Makes the pages the browser test opens, with the built tool (sanitizers and all) and the
// designer. It runs as a ctest fixture beside the other tests, so that the browser test, which
// runs alone because it measures how fast a page opens, spends its time in the browser only.
//
//   node make_pages.mjs HGM_BINARY WORK_DIR [VCL_DESIGNER FULL_PACKAGE BASIC_PACKAGE]
// writes WORK_DIR/small/page (a few pictures and one unreadable file), WORK_DIR/large/page (10,000
// tiny pictures, HGM_REPORT_PICTURES if set) and, given the designer, WORK_DIR/designer-full and WORK_DIR/designer-basic;
// WORK_DIR/pages.json says what was made.
import { execFile } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const kPictures = Number(process.env.HGM_REPORT_PICTURES ?? 10000);
const [hgm, workDir, designer, fullPackage, basicPackage] = process.argv.slice(2);
if (!hgm || !workDir) {
  console.error('usage: node make_pages.mjs HGM_BINARY WORK_DIR [VCL_DESIGNER FULL BASIC]');
  process.exit(2);
}

// A 24-bit BMP of w x h pixels, colour at(x, y) = [r, g, b].
function bmp(w, h, at) {
  const row = Math.ceil((w * 3) / 4) * 4;
  const size = 54 + row * h;
  const b = Buffer.alloc(size);
  b.write('BM', 0);
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(w, 18);
  b.writeInt32LE(h, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(row * h, 34);
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      const [r, g, bl] = at(x, y);
      const o = 54 + (h - 1 - y) * row + x * 3;
      b[o] = bl;
      b[o + 1] = g;
      b[o + 2] = r;
    }
  }
  return b;
}

// The tool's exit status 1 is expected where a file cannot be read; anything else is a fault.
async function tool(args, cwd, expected = 0) {
  try {
    await run(hgm, args, { cwd, maxBuffer: 64 << 20 });
    if (expected !== 0) throw new Error(`hgm ${args.join(' ')}: exit status 0, not ${expected}`);
  } catch (error) {
    if (error.code !== expected) {
      throw new Error(`hgm ${args.join(' ')}: ${error.message}\n${error.stderr ?? ''}`);
    }
  }
}

// A few pictures a person would look at, and one that cannot be read.
async function smallPage(folder) {
  mkdirSync(join(folder, 'in'), { recursive: true });
  await tool(['demo', '-o', 'in', '--size', '320x240'], folder);
  writeFileSync(join(folder, 'in', 'sunset.bmp'),
    bmp(120, 80, (x, y) => [255 - y, 120 + x, 40 + ((x * y) & 63)]));
  writeFileSync(join(folder, 'in', 'broken.png'), Buffer.from('\x89PNG\r\n\x1a\nnot a picture'));
  await tool(['report', '-q', 'in/demo-photo.png', 'in/demo-palette.bmp', 'in/sunset.bmp',
              'in/broken.png', '-o', 'page'], folder, 1);
}

// Many tiny pictures, each of its own colours.
async function largePage(folder) {
  mkdirSync(join(folder, 'in'), { recursive: true });
  const list = [];
  for (let i = 0; i < kPictures; ++i) {
    const name = `in/p${String(i).padStart(4, '0')}.bmp`;
    // Of sizes from 8x6 to 36x28, of few colours or many, dark or light.
    const step = [1, 4, 16, 64][i % 4];
    const light = 0.25 + 0.75 * (((i * 37) % 101) / 100);
    const level = (v) => Math.round((v - (v % step)) * light);
    writeFileSync(join(folder, name), bmp(8 + (i % 29), 6 + ((i * 7) % 23), (x, y) =>
      [level((i * 7 + x * 9) & 255), level((i * 13 + y * 15) & 255), level((i * 31) & 255)]));
    list.push(name);
  }
  writeFileSync(join(folder, 'list.txt'), list.join('\n') + '\n');
  await tool(['report', '-q', '-j', '2', '--files-from', 'list.txt', '-o', 'page'], folder);
}

async function designerPage(edition, pkg, className) {
  const folder = join(workDir, `designer-${edition}`);
  try {
    await run(designer, ['place', pkg, className, '--html', folder]);
  } catch (error) {
    throw new Error(`vcl-designer place ${pkg} ${className}: ${error.message}`);
  }
}

rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });
const started = Date.now();
const jobs = [smallPage(join(workDir, 'small')), largePage(join(workDir, 'large'))];
if (designer) {
  jobs.push(designerPage('full', fullPackage, 'THistoGramControl'));
  jobs.push(designerPage('basic', basicPackage, 'THistoGram'));
}
const outcomes = await Promise.allSettled(jobs);
const failures = outcomes.filter((o) => o.status === 'rejected').map((o) => o.reason.message);
if (failures.length > 0) {
  for (const failure of failures) console.error(failure);
  process.exit(1);
}
const editions = designer ? ['full', 'basic'] : [];
writeFileSync(join(workDir, 'pages.json'), JSON.stringify({ pictures: kPictures, editions }) + '\n');
console.log(`pages made in ${workDir} in ${Date.now() - started} ms`);
