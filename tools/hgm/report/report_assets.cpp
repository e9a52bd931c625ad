/*
 * Holds the look and the behaviour of the report page as two string constants. The script finds
 * its work through ids, classes and data attributes in the page, and takes the chart colours from
 * the style sheet's custom properties, so a name used by both must change in both. A section waits
 * as inert text until it comes near the view; then its markup is inserted, its figures get their
 * handlers, and each chart is drawn once it is nearer still. Including the header matters: its
 * extern declarations give these constants external linkage, which a const at namespace scope
 * otherwise lacks.
 */
#include "report/report_assets.h"

namespace hgm::cli {

// A raw string, so the backslashes of the sort arrows reach CSS untouched, and a closing bracket
// directly followed by a double quote would end it early. The properties on :root are redefined
// for dark screens and for print, and the script looks up --grid, --fg, --card and the four
// channel colours by name. The minimum height of a pending section keeps its place before it is
// filled; without it the empty sections would crowd together and many would fill at once. On the
// canvas, touch-action none lets a finger's drag move the level marker instead of scrolling the
// page.
const char* const kReportStyle = R"(
:root { color-scheme: light dark; --fg: #222; --muted: #555; --bg: #fafafa; --card: #fff;
        --line: #ddd; --grid: #e4e4e4; --accent: #0b5cad; --error: #a00;
        --red: #e00000; --green: #008a00; --blue: #0040ff; --bright: #333; }
@media (prefers-color-scheme: dark) {
  :root { --fg: #e6e6e6; --muted: #aaa; --bg: #15171a; --card: #1f2226; --line: #3a3f45;
          --grid: #30353b; --accent: #7cb8ff; --error: #ff8080;
          --red: #ff5a5a; --green: #3ccf3c; --blue: #6b8cff; --bright: #ddd; }
}
body { font-family: sans-serif; margin: 1.5em; color: var(--fg); background: var(--bg); }
h1 { font-size: 1.4em; margin-bottom: 0.3em; }
a { color: var(--accent); }
.data { color: var(--muted); margin-top: 0; }
table { border-collapse: collapse; font-size: 0.9em; }
td, th { padding: 0.15em 0.6em; text-align: right; }
th { color: var(--muted); font-weight: normal; }
td.text, th.text { text-align: left; }
caption { text-align: left; color: var(--muted); padding-bottom: 0.3em; }
table.summary { background: var(--card); border: 1px solid var(--line); margin-bottom: 1.5em; }
table.summary th { font-weight: bold; white-space: nowrap; border-bottom: 1px solid var(--line); }
table.summary th button { font: inherit; color: inherit; background: none; border: none;
                          padding: 0.2em 0; cursor: pointer; }
table.summary th[aria-sort=ascending] button::after { content: " \25B2"; }
table.summary th[aria-sort=descending] button::after { content: " \25BC"; }
table.summary td { border-bottom: 1px solid var(--line); vertical-align: middle; }
table.summary td.file { text-align: left; overflow-wrap: break-word; }
img.mini { display: block; max-width: 40px; max-height: 40px; }
.failures { border: 1px solid var(--line); background: var(--card); padding: 0.5em 1em;
            margin-bottom: 1.5em; }
.failures h2 { font-size: 1.05em; margin: 0.2em 0; }
.failures li, .error { color: var(--error); word-break: break-all; }
section.picture { background: var(--card); border: 1px solid var(--line); border-radius: 6px;
                  padding: 0.8em 1em; margin-bottom: 1.2em;
                  content-visibility: auto; contain-intrinsic-size: auto 720px; }
section.picture.pending { min-height: 640px; }
section.picture h2 { font-size: 1.05em; margin: 0 0 0.6em 0; word-break: break-all; }
.row { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; margin-bottom: 0.8em; }
figure { margin: 0; text-align: center; }
figcaption { font-size: 0.85em; color: var(--muted); }
img.chart, img.sheet { image-rendering: pixelated; border: 1px solid var(--line); }
img.thumb { border: 1px solid var(--line); max-width: 96px; max-height: 96px; }
.nopalette div { width: 160px; height: 113px; display: flex; align-items: center;
                 justify-content: center; color: var(--muted); background: var(--bg); }
.swatch { display: inline-block; width: 1.1em; height: 1.1em; vertical-align: middle;
          border: 1px solid var(--line); margin-right: 0.4em; }
figure.live { text-align: left; }
figure.live canvas { border: 1px solid var(--line); background: var(--card); max-width: 100%;
                     touch-action: none; }
figure.live button { font: inherit; margin-right: 0.6em; }
figure.live output { font-variant-numeric: tabular-nums; }
@media print {
  body { margin: 0; color: #000; background: #fff; }
  :root { --fg: #000; --muted: #333; --card: #fff; --bg: #fff; --line: #999; --error: #a00; }
  table.summary th button::after { content: none; }
  section.picture { content-visibility: visible; break-inside: avoid; border-color: #999; }
  figure.live button, figure.live output { display: none; }
  a { color: inherit; text-decoration: none; }
}
)";

// Equal cells sort by data-i, so each order is settled. Red, green and blue share one largest
// count, which keeps their heights comparable, while brightness has its own. With a largest of
// 999, a count of 9 stands 1.35 pixels high in the 150 of the linear chart and 50 in the
// logarithmic one, and log1p keeps zero at zero. Canvas position 108 is level (108 - 8) / 2 = 50.
// The colours are cached in look; setting it to null makes the next draw read them again. Before
// printing, pending sections must be filled before redrawing, or their charts would be missing on
// paper.
const char* const kReportScript = R"(
(function () {
  'use strict';
  var each = function (list, f) { Array.prototype.forEach.call(list, f); };

  /* The summary table: a click on a column's heading sorts the rows by it, again reverses. */
  var table = document.getElementById('summary');
  if (table) {
    var heads = table.tHead.rows[0].cells;
    each(heads, function (th, column) {
      var button = th.querySelector('button');
      if (!button) return;
      button.addEventListener('click', function () {
        var ascending = th.getAttribute('aria-sort') !== 'ascending';
        each(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        var numeric = th.dataset.type === 'number';
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (a, b) {
          var x = a.cells[column].dataset.v, y = b.cells[column].dataset.v;
          var d = numeric ? Number(x) - Number(y) : x.localeCompare(y);
          if (d === 0) d = Number(a.dataset.i) - Number(b.dataset.i);
          return ascending ? d : -d;
        });
        var fragment = document.createDocumentFragment();
        rows.forEach(function (r) { fragment.appendChild(r); });
        body.appendChild(fragment);
      });
    });
  }

  /* The interactive charts: red, green and blue overlaid above, brightness below, drawn from
     the counts the figure carries, when it first comes into view. */
  var LEFT = 8, BAR = 2, TOP = 8, RGB_HEIGHT = 150, GAP = 18, BRIGHT_HEIGHT = 80;
  var names = ['red', 'green', 'blue', 'brightness'];
  var colour = function (name) {
    return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  };
  var look = null;
  /* Paper is white whatever the screen's scheme. */
  var PRINT_LOOK = { grid: '#e4e4e4', fg: '#000', card: '#fff', red: '#e00000',
                     green: '#008a00', blue: '#0040ff', bright: '#333' };

  function countsOf(figure) {
    if (!figure.counts) {
      figure.counts = figure.dataset.counts.split(';').map(function (channel) {
        return channel.split(',').map(Number);
      });
    }
    return figure.counts;
  }

  function scaler(largest, log, height) {
    if (largest <= 0) return function () { return 0; };
    var top = log ? Math.log1p(largest) : largest;
    return function (count) { return (log ? Math.log1p(count) : count) / top * height; };
  }

  function area(ctx, counts, base, height, fill, stroke) {
    ctx.beginPath();
    ctx.moveTo(LEFT, base);
    for (var i = 0; i < 256; ++i) {
      var y = base - height(counts[i]);
      ctx.lineTo(LEFT + i * BAR, y);
      ctx.lineTo(LEFT + (i + 1) * BAR, y);
    }
    ctx.lineTo(LEFT + 256 * BAR, base);
    ctx.closePath();
    ctx.globalAlpha = 0.35;
    ctx.fillStyle = fill;
    ctx.fill();
    ctx.globalAlpha = 1;
    ctx.strokeStyle = stroke;
    ctx.lineWidth = 1;
    ctx.stroke();
  }

  function draw(figure, level) {
    if (!look) {
      look = { grid: colour('--grid'), fg: colour('--fg'), card: colour('--card'),
               red: colour('--red'), green: colour('--green'), blue: colour('--blue'),
               bright: colour('--bright') };
    }
    var canvas = figure.querySelector('canvas');
    var ctx = canvas.getContext('2d');
    var counts = countsOf(figure);
    var log = figure.classList.contains('log');
    var rgbBase = TOP + RGB_HEIGHT, brightBase = rgbBase + GAP + BRIGHT_HEIGHT;
    var largest = Math.max(Math.max.apply(null, counts[0]), Math.max.apply(null, counts[1]),
                           Math.max.apply(null, counts[2]));
    var rgb = scaler(largest, log, RGB_HEIGHT);
    var bright = scaler(Math.max.apply(null, counts[3]), log, BRIGHT_HEIGHT);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = look.card;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.strokeStyle = look.grid;
    ctx.lineWidth = 1;
    for (var g = 0; g <= 256; g += 64) {
      var gx = LEFT + g * BAR + 0.5;
      ctx.beginPath();
      ctx.moveTo(gx, TOP);
      ctx.lineTo(gx, rgbBase);
      ctx.moveTo(gx, rgbBase + GAP);
      ctx.lineTo(gx, brightBase);
      ctx.stroke();
    }
    area(ctx, counts[0], rgbBase, rgb, look.red, look.red);
    area(ctx, counts[1], rgbBase, rgb, look.green, look.green);
    area(ctx, counts[2], rgbBase, rgb, look.blue, look.blue);
    area(ctx, counts[3], brightBase, bright, look.bright, look.bright);
    ctx.fillStyle = look.fg;
    ctx.font = '11px sans-serif';
    ctx.fillText(log ? 'logarithmic' : 'linear', LEFT + 4, TOP + 12);
    if (level !== undefined) {
      var x = LEFT + level * BAR + 1;
      ctx.strokeStyle = look.fg;
      ctx.beginPath();
      ctx.moveTo(x, TOP);
      ctx.lineTo(x, brightBase);
      ctx.stroke();
    }
    figure.drawn = true;
  }

  function readout(figure, level) {
    var counts = countsOf(figure);
    var text = 'level ' + level + ': ';
    for (var c = 0; c < 4; ++c) text += (c ? ', ' : '') + names[c] + ' ' + counts[c][level];
    figure.querySelector('output').textContent = text;
  }

  function levelAt(canvas, event) {
    var box = canvas.getBoundingClientRect();
    var x = (event.clientX - box.left) * canvas.width / box.width;
    return Math.max(0, Math.min(255, Math.floor((x - LEFT) / BAR)));
  }

  var chartObserver = 'IntersectionObserver' in window ?
    new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        if (!entry.isIntersecting) return;
        chartObserver.unobserve(entry.target);
        draw(entry.target);
      });
    }, { rootMargin: '300px' }) : null;

  function setUp(figure) {
    var canvas = figure.querySelector('canvas');
    var toggle = figure.querySelector('button.scale');
    toggle.addEventListener('click', function () {
      var log = figure.classList.toggle('log');
      toggle.setAttribute('aria-pressed', log ? 'true' : 'false');
      draw(figure);
    });
    canvas.addEventListener('pointermove', function (event) {
      var level = levelAt(canvas, event);
      figure.level = level;
      draw(figure, level);
      readout(figure, level);
    });
    canvas.addEventListener('pointerleave', function () { draw(figure); });
    /* From the keyboard: the arrow keys step on from the level shown, with Shift by 16. */
    canvas.addEventListener('keydown', function (event) {
      var step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
      if (!step) return;
      event.preventDefault();
      var level = figure.level === undefined ? (step > 0 ? -1 : 256) : figure.level;
      level = Math.max(0, Math.min(255, level + step * (event.shiftKey ? 16 : 1)));
      figure.level = level;
      draw(figure, level);
      readout(figure, level);
    });
    if (chartObserver) chartObserver.observe(figure); else draw(figure);
  }

  /* Sections that keep their content as text get it when the reader comes near. */
  function fill(section) {
    var content = section.querySelector('script.content');
    if (!content) return;
    content.insertAdjacentHTML('afterend', content.textContent);
    content.remove();
    section.classList.remove('pending');
    each(section.querySelectorAll('figure.live'), setUp);
  }

  each(document.querySelectorAll('figure.live'), setUp);
  var pending = document.querySelectorAll('section.pending');
  if ('IntersectionObserver' in window) {
    var sectionObserver = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        if (!entry.isIntersecting) return;
        sectionObserver.unobserve(entry.target);
        fill(entry.target);
      });
    }, { rootMargin: '1500px' });
    each(pending, function (section) { sectionObserver.observe(section); });
  } else {
    each(pending, fill);
  }
  function redrawAll(onlyDrawn) {
    each(document.querySelectorAll('figure.live'), function (figure) {
      if (figure.drawn || !onlyDrawn) draw(figure);
    });
  }
  window.addEventListener('beforeprint', function () {
    each(document.querySelectorAll('section.pending'), fill);
    look = PRINT_LOOK;
    redrawAll(false);
  });
  window.addEventListener('afterprint', function () {
    look = null;
    redrawAll(true);
  });
  if (window.matchMedia) {
    window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', function () {
      look = null;
      redrawAll(true);
    });
  }
})();
)";

}  // namespace hgm::cli
