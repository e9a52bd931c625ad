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
