// Makes the pages the browser test opens, with the built tool (sanitizers and all) and the
// designer. It runs as a ctest fixture beside the other tests, so that the browser test, which
// runs alone because it measures how fast a page opens, spends its time in the browser only.
//
//   node make_pages.mjs HGM_BINARY WORK_DIR [VCL_DESIGNER FULL_PACKAGE BASIC_PACKAGE]
// writes WORK_DIR/small/page (a few pictures and one unreadable file), WORK_DIR/large/page (10,000
// tiny pictures, HGM_REPORT_PICTURES if set), WORK_DIR/frames/page (every frame of a file of
// three, and a picture with alpha, with --alpha channel), WORK_DIR/depth/page (a 16-bit picture,
// with --depth 16) and, given the designer, WORK_DIR/designer-full and WORK_DIR/designer-basic;
// WORK_DIR/pages.json says what was made.
import { execFile } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { bmp, tinyPicture } from './tiny_pictures.mjs';

const run = promisify(execFile);
const kPictures = Number(process.env.HGM_REPORT_PICTURES ?? 10000);
const [hgm, workDir, designer, fullPackage, basicPackage] = process.argv.slice(2);
if (!hgm || !workDir) {
  console.error('usage: node make_pages.mjs HGM_BINARY WORK_DIR [VCL_DESIGNER FULL BASIC]');
  process.exit(2);
}

// An uncompressed TIFF file of pages, each { w, h, spp: 3 (RGB) or 4 (RGBA), at(x, y) = its
// samples }.
function tiff(pages) {
  const parts = [];
  let at = 8;
  const header = Buffer.alloc(8);
  header.write('II', 0);
  header.writeUInt16LE(42, 2);
  parts.push(header);
  let link = 4;  // where the offset of the next directory goes
  const chunks = [];
  for (const { w, h, spp, at: sample } of pages) {
    const pixels = Buffer.alloc(w * h * spp);
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) pixels.set(sample(x, y), (y * w + x) * spp);
    }
    const bits = Buffer.alloc(2 * spp, 0);
    for (let s = 0; s < spp; ++s) bits.writeUInt16LE(8, 2 * s);
    const pixelsAt = at;
    const bitsAt = pixelsAt + pixels.length;
    const entries = [[256, 4, 1, w], [257, 4, 1, h], [258, 3, spp, bitsAt], [259, 3, 1, 1],
                     [262, 3, 1, 2], [273, 4, 1, pixelsAt], [277, 3, 1, spp], [278, 4, 1, h],
                     [279, 4, 1, pixels.length], [284, 3, 1, 1]];
    if (spp === 4) entries.push([338, 3, 1, 2]);
    const ifdAt = bitsAt + bits.length;
    const ifd = Buffer.alloc(2 + entries.length * 12 + 4);
    ifd.writeUInt16LE(entries.length, 0);
    entries.forEach(([tag, type, count, value], k) => {
      const o = 2 + k * 12;
      ifd.writeUInt16LE(tag, o);
      ifd.writeUInt16LE(type, o + 2);
      ifd.writeUInt32LE(count, o + 4);
      if (type === 3 && count === 1) ifd.writeUInt16LE(value, o + 8);
      else ifd.writeUInt32LE(value, o + 8);
    });
    chunks.push({ link, ifdAt });
    link = ifdAt + 2 + entries.length * 12;
    parts.push(pixels, bits, ifd);
    at = ifdAt + ifd.length;
  }
  const file = Buffer.concat(parts);
  for (const { link: where, ifdAt } of chunks) file.writeUInt32LE(ifdAt, where);
  return file;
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
    writeFileSync(join(folder, name), tinyPicture(i));
    list.push(name);
  }
  writeFileSync(join(folder, 'list.txt'), list.join('\n') + '\n');
  await tool(['report', '-q', '-j', '2', '--files-from', 'list.txt', '-o', 'page'], folder);
}

// Every frame of a file of three pages (a red, a green and a blue one, of sizes 40x30, 30x40
// and 20x20), and a picture half transparent, with the alpha channel's chart.
async function framesPage(folder) {
  mkdirSync(join(folder, 'in'), { recursive: true });
  const flat = (w, h, colour) => ({ w, h, spp: 3, at: () => colour });
  writeFileSync(join(folder, 'in', 'pages.tif'),
    tiff([flat(40, 30, [255, 0, 0]), flat(30, 40, [0, 255, 0]), flat(20, 20, [0, 0, 255])]));
  writeFileSync(join(folder, 'in', 'half.tif'), tiff([{ w: 32, h: 16, spp: 4,
    at: (x) => (x < 16 ? [0, 0, 0, 0] : [255, 0, 0, 255]) }]));
  await tool(['report', '-q', '--frames', 'all', '--alpha', 'channel', 'in/pages.tif',
              'in/half.tif', '-o', 'page'], folder);
}

// A 16-bit grey picture of two pixels, 1000 and 60000, counted at its stored levels.
async function depthPage(folder) {
  mkdirSync(join(folder, 'in'), { recursive: true });
  const samples = Buffer.alloc(4);
  samples.writeUInt16BE(1000, 0);
  samples.writeUInt16BE(60000, 2);
  writeFileSync(join(folder, 'in', 'deep.pgm'),
    Buffer.concat([Buffer.from('P5\n2 1\n65535\n'), samples]));
  await tool(['report', '-q', '--depth', '16', 'in/deep.pgm', '-o', 'page'], folder);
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
const jobs = [smallPage(join(workDir, 'small')), largePage(join(workDir, 'large')),
              framesPage(join(workDir, 'frames')), depthPage(join(workDir, 'depth'))];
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
