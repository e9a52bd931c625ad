(function () {
  'use strict';
  var each = function (list, f) { Array.prototype.forEach.call(list, f); };
  var escapeHtml = function (text) {
    return String(text).replace(/[&<>"']/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
    });
  };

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

  /* The counts come as base-128 varints, low 7 bits first, in base64: 256 a channel. */
  function decodeCounts(text) {
    var bytes = atob(text), channels = [], channel = [], value = 0, scale = 1;
    for (var i = 0; i < bytes.length; ++i) {
      var b = bytes.charCodeAt(i);
      value += (b & 127) * scale;
      if (b & 128) { scale *= 128; continue; }
      channel.push(value);
      value = 0;
      scale = 1;
      if (channel.length === 256) { channels.push(channel); channel = []; }
    }
    return channels;
  }

  function countsOf(figure) {
    if (!figure.counts) figure.counts = decodeCounts(figure.dataset.counts);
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

  /* The summary table's data, a column at a time; the rows shown are those the filters let
     through, in the order of the column last sorted by, a screenful at a time. */
  var dataNode = document.getElementById('report-table');
  var data = dataNode ? JSON.parse(dataNode.textContent) : null;
  var table = document.getElementById('summary');
  var scroller = document.getElementById('summary-scroll');
  var ROW = 48, MARGIN_ROWS = 12;
  var count = data ? data.index.length : 0;
  var keys = {}, order = null, sortKey = null, ascending = true, rowOf = null;
  var nameLower = null;

  function column(values) {
    var out = new Float64Array(values.length);
    for (var i = 0; i < values.length; ++i) out[i] = values[i];
    return out;
  }

  if (data) {
    keys.index = column(data.index);
    keys.file = column(data.rank);
    keys.format = column(data.format);
    keys.size = new Float64Array(count);
    for (var r = 0; r < count; ++r) keys.size[r] = data.width[r] * data.height[r];
    keys.bytes = column(data.bytes);
    keys.colors = column(data.colors);
    keys.mean = column(data.mean);
    keys.palette = column(data.palette);
    rowOf = new Map();
    for (var k = 0; k < count; ++k) rowOf.set(data.index[k], k);
    order = new Uint32Array(count);
    for (var o = 0; o < count; ++o) order[o] = o;
  }

  function byteSize(bytes) {
    if (bytes < 1024) return bytes + ' B';
    if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + ' KiB';
    return (bytes / (1024 * 1024)).toFixed(1) + ' MiB';
  }

  function rowHtml(r) {
    var i = data.index[r], name = escapeHtml(data.file[r]);
    var palette = data.palette[r];
    var prefix = data.prefix ? data.prefix[r] : '';
    return '<tr data-i="' + i + '"><td data-v="' + i + '"><img class="mini" src="' +
      escapeHtml(data.folder[r] + '/' + prefix) + 'thumb.png" alt="thumbnail of ' + name +
      '"></td>' +
      '<td class="file" data-v="' + name + '"><a href="#img-' + (i + 1) + '">' + name +
      '</a></td><td class="text" data-v="' + escapeHtml(data.formats[data.format[r]]) + '">' +
      escapeHtml(data.formats[data.format[r]]) + '</td><td data-v="' + keys.size[r] + '">' +
      data.width[r] + '&times;' + data.height[r] + '</td><td data-v="' + data.bytes[r] + '">' +
      byteSize(data.bytes[r]) + '</td><td data-v="' + data.colors[r] + '">' + data.colors[r] +
      '</td><td data-v="' + data.mean[r].toFixed(2) + '">' + data.mean[r].toFixed(2) +
      '</td><td data-v="' + palette + '">' + (palette < 0 ? 'none' : palette) + '</td></tr>';
  }

  var shownFrom = -1, shownTo = -1;
  function renderRows(force) {
    if (!data) return;
    var body = table.tBodies[0];
    var first = Math.max(0, Math.floor(scroller.scrollTop / ROW) - MARGIN_ROWS);
    var last = Math.min(order.length,
                        first + Math.ceil(scroller.clientHeight / ROW) + 2 * MARGIN_ROWS);
    if (!force && first === shownFrom && last === shownTo) return;
    shownFrom = first;
    shownTo = last;
    var html = '<tr class="pad" aria-hidden="true"><td colspan="8" style="height:' +
      (first * ROW) + 'px"></td></tr>';
    for (var p = first; p < last; ++p) html += rowHtml(order[p]);
    html += '<tr class="pad" aria-hidden="true"><td colspan="8" style="height:' +
      ((order.length - last) * ROW) + 'px"></td></tr>';
    body.innerHTML = html;
  }

  function sortOrder() {
    if (!sortKey) return;
    var values = keys[sortKey], sign = ascending ? 1 : -1;
    var list = Array.prototype.slice.call(order);
    list.sort(function (a, b) { return (values[a] - values[b]) * sign || a - b; });
    order = Uint32Array.from(list);
  }

  /* The filters: the name's text (ignoring case), the format, and for each number a range. */
  var filterRow = table ? table.querySelector('tr.filters') : null;
  function filterOrder() {
    var tests = [];
    var text = filterRow.querySelector('input.name').value.trim().toLowerCase();
    if (text) {
      if (!nameLower) nameLower = data.file.map(function (f) { return f.toLowerCase(); });
      tests.push(function (r) { return nameLower[r].indexOf(text) >= 0; });
    }
    var format = filterRow.querySelector('select.format').value;
    if (format !== '') {
      var wanted = Number(format);
      tests.push(function (r) { return keys.format[r] === wanted; });
    }
    each(filterRow.querySelectorAll('th[data-key]'), function (th) {
      var min = th.querySelector('input.min'), max = th.querySelector('input.max');
      if (!min) return;
      var values = keys[th.dataset.key];
      var low = min.value === '' ? -Infinity : Number(min.value);
      var high = max.value === '' ? Infinity : Number(max.value);
      if (low === -Infinity && high === Infinity) return;
      tests.push(function (r) { return values[r] >= low && values[r] <= high; });
    });
    var kept = new Uint32Array(count), n = 0;
    for (var r = 0; r < count; ++r) {
      var pass = true;
      for (var t = 0; t < tests.length && pass; ++t) pass = tests[t](r);
      if (pass) kept[n++] = r;
    }
    order = kept.slice(0, n);
    document.getElementById('summary-count').textContent =
      n === count ? count + ' pictures' : n + ' of ' + count + ' pictures';
  }

  function refresh() {
    filterOrder();
    sortOrder();
    scroller.scrollTop = 0;
    renderRows(true);
  }

  if (data && table) {
    var select = filterRow.querySelector('select.format');
    data.formats.forEach(function (name, index) {
      var option = document.createElement('option');
      option.value = String(index);
      option.textContent = name;
      select.appendChild(option);
    });
    var heads = table.tHead.rows[0].cells;
    each(heads, function (th) {
      th.querySelector('button').addEventListener('click', function () {
        ascending = th.getAttribute('aria-sort') !== 'ascending';
        each(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        sortKey = th.dataset.key;
        sortOrder();
        renderRows(true);
      });
    });
    filterRow.addEventListener('input', refresh);
    filterRow.addEventListener('change', refresh);
    document.getElementById('filter-reset').addEventListener('click', function () {
      each(filterRow.querySelectorAll('input, select'), function (field) { field.value = ''; });
      refresh();
    });
    var frame = 0;
    scroller.addEventListener('scroll', function () {
      if (frame) return;
      frame = requestAnimationFrame(function () { frame = 0; renderRows(false); });
    });
    window.addEventListener('resize', function () { renderRows(false); });
    renderRows(true);
  }

  /* The distributions of the overview: how many pictures fall in each bin of a measure. A click
     on a bar filters the table to the bin's range. */
  var BINS = {
    mean: { count: 32, bin: function (v) { return Math.min(31, Math.floor(v / 8)); },
            range: function (b) { return [b * 8, b * 8 + 7.99]; },
            label: function (b) { return b * 8; } },
    colors: { count: 25,
              bin: function (v) { return v < 1 ? 0 : Math.min(24, Math.floor(Math.log2(v))); },
              range: function (b) { return [Math.pow(2, b), Math.pow(2, b + 1) - 1]; },
              label: function (b) { return '2^' + b; } },
    size: { count: 41,
            bin: function (v) { return v < 1 ? 0 : Math.min(40, Math.floor(Math.log2(v))); },
            range: function (b) { return [Math.pow(2, b), Math.pow(2, b + 1) - 1]; },
            label: function (b) { return '2^' + b; } }
  };

  function drawDistribution(figure) {
    if (!look) {
      look = { grid: colour('--grid'), fg: colour('--fg'), card: colour('--card'),
               red: colour('--red'), green: colour('--green'), blue: colour('--blue'),
               bright: colour('--bright') };
    }
    var spec = BINS[figure.dataset.key];
    if (!figure.bins) {
      var bins = new Array(spec.count).fill(0), values = keys[figure.dataset.key];
      var low = spec.count, high = 0;
      for (var r = 0; r < count; ++r) {
        var b = spec.bin(values[r]);
        bins[b] += 1;
        low = Math.min(low, b);
        high = Math.max(high, b);
      }
      if (figure.dataset.key === 'mean') { low = 0; high = spec.count - 1; }
      figure.bins = bins;
      figure.low = low;
      figure.high = high;
    }
    var canvas = figure.querySelector('canvas'), ctx = canvas.getContext('2d');
    var shown = figure.high - figure.low + 1;
    var width = (canvas.width - 16) / shown, base = canvas.height - 16;
    var largest = Math.max.apply(null, figure.bins);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = look.card;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = look.bright;
    for (var k = 0; k < shown; ++k) {
      var h = largest ? figure.bins[figure.low + k] / largest * (base - 6) : 0;
      ctx.fillRect(8 + k * width + 0.5, base - h, Math.max(1, width - 1), h);
    }
    ctx.fillStyle = look.fg;
    ctx.font = '10px sans-serif';
    ctx.fillText(String(spec.label(figure.low)), 8, canvas.height - 4);
    var end = String(spec.label(figure.high + 1));
    ctx.fillText(end, canvas.width - 8 - ctx.measureText(end).width, canvas.height - 4);
    figure.drawn = true;
  }

  each(document.querySelectorAll('figure.dist'), function (figure) {
    if (!data) return;
    drawDistribution(figure);
    figure.querySelector('canvas').addEventListener('click', function (event) {
      var canvas = event.currentTarget, box = canvas.getBoundingClientRect();
      var x = (event.clientX - box.left) * canvas.width / box.width;
      var shown = figure.high - figure.low + 1;
      var k = Math.floor((x - 8) / ((canvas.width - 16) / shown));
      if (k < 0 || k >= shown) return;
      var range = BINS[figure.dataset.key].range(figure.low + k);
      var th = filterRow.querySelector('th[data-key="' + figure.dataset.key + '"]');
      th.querySelector('input.min').value = String(range[0]);
      th.querySelector('input.max').value = String(range[1]);
      refresh();
      table.scrollIntoView();
    });
  });

  /* The pictures' sections come a page at a time from report-data/pictures-N.js, loaded as a
     script (a page opened from a file may not fetch the files beside it). */
  var picturesBox = document.getElementById('pictures');
  var perPage = data ? data.perPage : 1;
  var pages = Math.ceil(count / perPage);
  var shownPage = -1, wantedPage = -1, pendingTarget = null, loading = null;

  function setUpSections(box) { each(box.querySelectorAll('figure.live'), setUp); }

  /* A section from its record: [index, name, folder, has a palette, counts, facts, statistics,
     top colours] and perhaps {prefix of its files, alpha statistics, levels}, the texts as the
     tool wrote them. */
  var FACTS = ['format', 'file size', 'colour type', 'stored depth', 'alpha', 'transparent index',
               'frames', 'ICC profile', 'palette', 'pixels', 'bytes', 'bits', 'distinct colours'];
  var CHANNELS = ['red', 'green', 'blue', 'bright'];
  function figureHtml(src, cssClass, caption, alt) {
    return '<figure><img class="' + cssClass + '" src="' + escapeHtml(src) + '" alt="' +
      escapeHtml(alt) + '" decoding="async"><figcaption>' + caption + '</figcaption></figure>\n';
  }
  function sectionHtml(record) {
    var more = record[8] || {};
    var index = record[0], file = record[1], name = escapeHtml(file);
    var folder = record[2] + '/' + (more.prefix || '');
    var html = '<section class="picture" id="img-' + (index + 1) + '">\n<h2>' + name +
      '</h2>\n<div class="row">\n' +
      figureHtml(folder + 'thumb.png', 'thumb', 'picture', file + ', downscaled') +
      '<figure class="live" data-counts="' + record[4] + '"><canvas width="528" height="264" ' +
      'tabindex="0" role="img" aria-label="red, green and blue histograms overlaid, the ' +
      'brightness histogram below (arrow keys step through the levels), of ' + name +
      '"></canvas><figcaption><button type="button" class="scale" aria-pressed="false">' +
      'logarithmic</button><output aria-live="polite">point at the chart for the counts of a ' +
      'level</output></figcaption></figure>\n<table class="facts">\n<caption>the picture' +
      '</caption>\n';
    record[5].forEach(function (value, k) {
      if (value === null) return;
      html += '<tr><th scope="row" class="text">' + FACTS[k] + '</th><td class="text">' +
        escapeHtml(value) + '</td></tr>\n';
    });
    if (more.levels !== undefined) {
      html += '<tr><th scope="row" class="text">levels</th><td class="text">' +
        escapeHtml(more.levels) + '</td></tr>\n';
    }
    html += '</table>\n</div>\n<div class="row">\n';
    var channels = more.alpha !== undefined ? CHANNELS.concat(['alpha']) : CHANNELS;
    channels.forEach(function (channel) {
      html += figureHtml(folder + channel + '.png', 'chart', channel,
                         channel + ' histogram of ' + file);
    });
    html += record[3] ? figureHtml(folder + 'palette.png', 'sheet', 'palette',
                                   'palette sheet of ' + file) :
      '<figure class="nopalette"><div>no palette</div><figcaption>palette</figcaption>' +
      '</figure>\n';
    html += '</div>\n<div class="row">\n<table class="stats">\n<caption>statistics</caption>' +
      '\n<tr><th scope="col" class="text">channel</th>';
    ['min', 'max', 'mean', 'stddev', 'median', 'entropy', 'peak', 'at level'].forEach(function (h) {
      html += '<th scope="col">' + h + '</th>';
    });
    html += '</tr>\n';
    var stats = more.alpha !== undefined ? record[6].concat([more.alpha]) : record[6];
    stats.forEach(function (cells, c) {
      html += '<tr><th scope="row" class="text">' + channels[c] + '</th>' + (cells === null ?
        '<td colspan="8">no pixels</td>' : cells.map(function (cell) {
          return '<td>' + cell + '</td>';
        }).join('')) + '</tr>\n';
    });
    html += '</table>\n<table class="top">\n<caption>most frequent colours</caption>\n<tr>' +
      '<th scope="col" class="text">colour</th><th scope="col">pixels</th><th scope="col">' +
      'share</th></tr>\n';
    record[7].forEach(function (top) {
      html += '<tr><td class="text"><span class="swatch" style="background:' + top[0] +
        '"></span>' + top[0] + '</td><td>' + top[1] + '</td><td>' + top[2] + '</td></tr>\n';
    });
    return html + '</table>\n</div>\n</section>\n';
  }

  window.hgmReportSections = function (page, sections) {
    if (page !== wantedPage) return;
    var box = picturesBox.querySelector('.sections');
    box.innerHTML = sections.map(sectionHtml).join('');
    shownPage = page;
    setUpSections(box);
    var first = page * perPage + 1, last = Math.min(count, (page + 1) * perPage);
    picturesBox.querySelector('.where').textContent =
      'pictures ' + first + ' to ' + last + ' of ' + count + ' (page ' + (page + 1) + ' of ' +
      pages + ')';
    picturesBox.querySelector('.previous').disabled = page === 0;
    picturesBox.querySelector('.next').disabled = page + 1 >= pages;
    if (pendingTarget) {
      var target = document.getElementById(pendingTarget);
      pendingTarget = null;
      if (target) target.scrollIntoView();
    }
  };

  function showPage(page, targetId) {
    if (page === shownPage) {
      var target = targetId && document.getElementById(targetId);
      if (target) target.scrollIntoView();
      return;
    }
    pendingTarget = targetId || null;
    wantedPage = page;
    if (loading) loading.remove();
    loading = document.createElement('script');
    loading.src = 'report-data/pictures-' + (page + 1) + '.js';
    loading.onerror = function () {
      picturesBox.querySelector('.where').textContent =
        'report-data/pictures-' + (page + 1) + '.js could not be loaded';
    };
    document.body.appendChild(loading);
  }

  /* A link to a picture (#img-N) shows the page of sections that holds it. */
  function follow(hash) {
    var match = /^#img-(\d+)$/.exec(hash);
    if (!match || !data) return false;
    var row = rowOf.get(Number(match[1]) - 1);
    if (row === undefined) return false;
    showPage(Math.floor(row / perPage), hash.slice(1));
    return true;
  }

  document.addEventListener('click', function (event) {
    var link = event.target.closest && event.target.closest('a[href^="#img-"]');
    if (!link) return;
    if (follow(link.getAttribute('href'))) {
      event.preventDefault();
      history.replaceState(null, '', link.getAttribute('href'));
    }
  });
  window.addEventListener('hashchange', function () { follow(location.hash); });

  if (picturesBox && pages > 0) {
    picturesBox.querySelector('.previous').addEventListener('click', function () {
      if (shownPage > 0) showPage(shownPage - 1, 'pictures');
    });
    picturesBox.querySelector('.next').addEventListener('click', function () {
      if (shownPage + 1 < pages) showPage(shownPage + 1, 'pictures');
    });
    window.addEventListener('load', function () {
      if (!follow(location.hash)) showPage(0);
    });
  } else if (picturesBox) {
    picturesBox.hidden = true;
  }

  each(document.querySelectorAll('figure.live'), setUp);

  function redrawAll(onlyDrawn) {
    each(document.querySelectorAll('figure.live'), function (figure) {
      if (figure.drawn || !onlyDrawn) draw(figure);
    });
    each(document.querySelectorAll('figure.dist'), function (figure) {
      if (figure.drawn) drawDistribution(figure);
    });
  }
  /* Printed: the overview, the table's rows in view and the page of sections shown, every
     chart drawn on white. */
  window.addEventListener('beforeprint', function () {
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
