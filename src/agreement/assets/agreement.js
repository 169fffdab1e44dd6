// SPDX-License-Identifier: MIT
// The agreement page's script, run after the run report's page.js (which draws the timelines):
// rounds the tables' values for reading, draws the tier table's rows in view (sorted and
// filtered as the reader asks), draws the Bland-Altman plot of the measure chosen, shades
// every disagreement on both timelines of a pair (through page.js's addOverlay), and shows one
// on both when it is clicked. The fragment may hold switches, comma-separated: "all" (page.js:
// draw every timeline), "ba=K" (plot measure K, from 1).
(function () {
'use strict';
var report = window.talvexReport;
var switches = location.hash.slice(1).split(',');
function fragmentNumber(name) {
  for (var i = 0; i < switches.length; ++i) {
    var m = new RegExp('^' + name + '=(\\d+)$').exec(switches[i]);
    if (m) return +m[1];
  }
  return 0;
}
// Escaping, rounding (four significant digits for reading; integers, N/A, inf and nan as they
// stand; the exponent as JavaScript writes it), sorting and copying: the report's helpers.js.
var H = window.talvexHelpers, esc = H.esc;
function rounded(t) { return H.rounded(t, false); }
var cells = document.querySelectorAll('td.v');
for (var c = 0; c < cells.length; ++c) {
  var exact = cells[c].textContent;
  cells[c].title = exact;
  cells[c].textContent = rounded(exact);
}

// ---- the tier table: a row per pair, drawn from the data beside it, the rows in view only
// (a table of thousands of rows laid out whole takes seconds); sorted by a click on a column
// title (numbers as numbers, N/A last), filtered by file name. A cell shows its value rounded,
// its title and a copy of cells the exact text of the tier table. The row of all pairs stays
// last, in the table's foot.
var tierTable = document.getElementById('tier-table');
var tierData = document.getElementById('tier-rows');
if (tierTable && tierData) {
  var tierRows = JSON.parse(tierData.textContent);
  var tierLinks = JSON.parse(document.getElementById('tier-links').textContent);
  var tierWrap = tierTable.parentNode, tierBody = tierTable.tBodies[0];
  var tierHeads = tierTable.tHead.rows[0].cells, tierColumns = tierHeads.length;
  var tierShownEl = document.getElementById('tier-shown');
  var tierText = tierRows.map(function (row) {
    return row.map(function (t, c) { return c === 0 ? t : rounded(t); });
  });
  var tierOrder = tierRows.map(function (r, i) { return i; }), tierShown = tierOrder;
  var tierFilter = '';
  // The columns are as wide as with every row laid out: a few rows that the reader never sees
  // (visibility: collapse, which keeps a row's part in the columns' widths) hold the widest
  // texts of each column, measured with the cells' fonts.
  var pooled = tierTable.tFoot && tierTable.tFoot.rows[0];
  var ruler = document.createElement('canvas').getContext('2d');
  var SIZERS = 3, sizerText = [];
  for (var sc = 0; sc < tierColumns; ++sc) {
    ruler.font = pooled ? getComputedStyle(pooled.cells[sc === 0 ? 0 : 1]).font : '';
    var longest = 0, candidates = [];
    for (var sr = 0; sr < tierText.length; ++sr) longest = Math.max(longest, tierText[sr][sc].length);
    for (sr = 0; sr < tierText.length; ++sr) {
      // Every name is measured; figures only near the longest (a digit is as wide as another).
      var st = tierText[sr][sc];
      if (sc === 0 || st.length + 2 >= longest) candidates.push([ruler.measureText(st).width, st]);
    }
    candidates.sort(function (x, y) { return y[0] - x[0]; });
    sizerText.push(candidates.slice(0, SIZERS).map(function (x) { return x[1]; }));
  }
  var sizers = '';
  for (var sn = 0; sn < SIZERS; ++sn) {
    sizers += '<tr class="sizer" aria-hidden="true">';
    for (sc = 0; sc < tierColumns; ++sc) {
      var cell = sc === 0 ? 'th' : 'td';
      sizers += '<' + cell + '>' + esc(sizerText[sc][sn] || '') + '</' + cell + '>';
    }
    sizers += '</tr>';
  }
  var spacing = parseFloat(getComputedStyle(tierTable).borderSpacing.split(' ').pop()) || 0;
  var pitch = 20, tierDrawn = '';
  var padRow = function (rowCount) {
    return '<tr class="pad" style="height:' + (rowCount * pitch - spacing) + 'px"><td colspan="' +
      tierColumns + '"></td></tr>';
  };
  var drawTierRows = function () {
    var first = Math.max(0, Math.floor(tierWrap.scrollTop / pitch) - 15);
    var last = Math.min(tierShown.length,
      first + Math.ceil(Math.max(tierWrap.clientHeight, window.innerHeight) / pitch) + 30);
    var key = first + ':' + last + ':' + pitch;
    if (key === tierDrawn) return;
    tierDrawn = key;
    var html = [sizers];
    if (first > 0) html.push(padRow(first));
    for (var i = first; i < last; ++i) {
      var k = tierShown[i], row = tierRows[k], text = tierText[k], link = tierLinks[k];
      html.push('<tr data-n="', k + 1, '"><th scope="row">',
        link ? '<a href="#pair' + link + '">' + esc(row[0]) + '</a>' : esc(row[0]), '</th>');
      for (var c = 1; c < row.length; ++c) {
        html.push('<td class="v" title="', esc(row[c]), '">', esc(text[c]), '</td>');
      }
      html.push('</tr>');
    }
    if (last < tierShown.length) html.push(padRow(tierShown.length - last));
    tierBody.innerHTML = html.join('');
  };
  var refreshTier = function () {
    tierShown = tierFilter ? tierOrder.filter(function (i) { return tierRows[i][0].indexOf(tierFilter) >= 0; })
      : tierOrder;
    tierShownEl.textContent = tierFilter ? tierShown.length + ' of ' + tierOrder.length + ' files' : '';
    tierDrawn = '';
    drawTierRows();
  };
  refreshTier();
  // Each row as high as the others: the distance between two rows, measured once drawn.
  var drawnRows = tierBody.querySelectorAll('tr[data-n]');
  if (drawnRows.length > 1) {
    var measured = drawnRows[1].getBoundingClientRect().top - drawnRows[0].getBoundingClientRect().top;
    if (measured > 0 && measured !== pitch) { pitch = measured; drawTierRows(); }
  }
  // The browser sends a scroll at most once a frame, before drawing it.
  tierWrap.addEventListener('scroll', drawTierRows);
  document.getElementById('tier-filter').addEventListener('input', function (ev) {
    tierFilter = ev.target.value;
    refreshTier();
  });
  H.sortOnClick(tierTable.tHead, tierOrder, tierRows, refreshTier);
  document.addEventListener('copy', function (ev) {
    H.copyCells(ev, tierTable, Array.prototype.slice.call(tierHeads), function (tr, j) {
      if (tr === pooled) return j === 0 ? tr.cells[0].textContent : tr.cells[j].title;
      var n = +tr.getAttribute('data-n');
      return n ? tierRows[n - 1][j] : null;
    });
  });
}

// ---- the Bland-Altman plot
var data = JSON.parse(document.getElementById('plot-data').textContent);
var select = document.getElementById('measure');
var plot = document.getElementById('plot');
data.measures.forEach(function (m, i) {
  var option = document.createElement('option');
  option.value = String(i);
  option.textContent = m.title + (m.a.length ? '' : ' (no pairs)');
  select.appendChild(option);
});
function niceTicks(lo, hi, count) {
  var span = hi - lo, step = Math.pow(10, Math.floor(Math.log10(span / count)));
  [1, 2, 5, 10].some(function (f) { if (span / (step * f) <= count) { step *= f; return true; } return false; });
  var ticks = [];
  for (var t = Math.ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) ticks.push(+t.toPrecision(12));
  return ticks;
}
function drawPlot() {
  var m = data.measures[+select.value];
  var W = 720, H = 420, L = 70, R = 150, T = 20, B = 50;
  var xs = [], ys = [], i;
  for (i = 0; i < m.a.length; ++i) { xs.push((m.a[i] + m.b[i]) / 2); ys.push(m.b[i] - m.a[i]); }
  var lines = [['mean', m.mean, 'mean difference'], ['limit', m.lo, 'lower limit'], ['limit', m.hi, 'upper limit']]
    .filter(function (l) { return l[1] !== null; });
  if (!xs.length) {
    plot.innerHTML = '<p class="hint" id="plot-empty">No pair has a value on both sides for this measure.</p>';
    return;
  }
  var yAll = ys.concat(lines.map(function (l) { return l[1]; })).concat([0]);
  var x0 = Math.min.apply(null, xs), x1 = Math.max.apply(null, xs);
  var y0 = Math.min.apply(null, yAll), y1 = Math.max.apply(null, yAll);
  if (x1 - x0 < 1e-12) { x0 -= 1; x1 += 1; }
  if (y1 - y0 < 1e-12) { y0 -= 1; y1 += 1; }
  var xPad = (x1 - x0) * 0.05, yPad = (y1 - y0) * 0.08;
  x0 -= xPad; x1 += xPad; y0 -= yPad; y1 += yPad;
  function X(v) { return L + (v - x0) / (x1 - x0) * (W - L - R); }
  function Y(v) { return T + (y1 - v) / (y1 - y0) * (H - T - B); }
  var out = ['<svg width="', W, '" height="', H, '" role="img" aria-label="Bland-Altman plot of ', esc(m.title), '">'];
  niceTicks(x0, x1, 6).forEach(function (t) {
    out.push('<line class="zero" x1="', X(t), '" x2="', X(t), '" y1="', H - B, '" y2="', H - B + 5, '"/>',
      '<text x="', X(t), '" y="', H - B + 18, '" text-anchor="middle">', rounded(String(t)), '</text>');
  });
  niceTicks(y0, y1, 6).forEach(function (t) {
    out.push('<line class="zero" x1="', L - 5, '" x2="', L, '" y1="', Y(t), '" y2="', Y(t), '"/>',
      '<text x="', L - 8, '" y="', Y(t) + 4, '" text-anchor="end">', rounded(String(t)), '</text>');
  });
  out.push('<line class="zero" x1="', L, '" x2="', L, '" y1="', T, '" y2="', H - B, '"/>',
    '<line class="zero" x1="', L, '" x2="', W - R, '" y1="', H - B, '" y2="', H - B, '"/>',
    '<line class="zero" x1="', L, '" x2="', W - R, '" y1="', Y(0), '" y2="', Y(0), '"/>');
  lines.forEach(function (l) {
    out.push('<line class="', l[0], '" x1="', L, '" x2="', W - R, '" y1="', Y(l[1]), '" y2="', Y(l[1]), '"/>',
      '<text x="', W - R + 6, '" y="', Y(l[1]) + 4, '">', l[2], ' ', esc(rounded(String(l[1]))), '</text>');
  });
  for (i = 0; i < xs.length; ++i) {
    out.push('<circle class="pt" cx="', X(xs[i]).toFixed(1), '" cy="', Y(ys[i]).toFixed(1), '" r="4"><title>',
      esc(data.names[m.p[i]]), ': A ', m.a[i], ', B ', m.b[i], '</title></circle>');
  }
  out.push('<text x="', (L + W - R) / 2, '" y="', H - 10, '" text-anchor="middle">mean of A and B</text>',
    '<text transform="translate(14,', (T + H - B) / 2, ') rotate(-90)" text-anchor="middle">B \u2212 A</text></svg>');
  plot.innerHTML = out.join('');
}
select.addEventListener('change', drawPlot);
var chosen = fragmentNumber('ba');
if (chosen >= 1 && chosen <= data.measures.length) {
  select.value = String(chosen - 1);
} else {
  // The first measure with some disagreement, else the first.
  var first = 0;
  for (var k = 0; k < data.measures.length; ++k) {
    if (data.measures[k].mean !== null && data.measures[k].mean !== 0) { first = k; break; }
  }
  select.value = String(first);
}
drawPlot();

// ---- the disagreements on both timelines of each pair, read when a pair's timeline is drawn
function marksOf(pair) {
  return JSON.parse(document.getElementById('marks' + pair.getAttribute('data-p')).textContent);
}
function hostsOf(pair) { return pair.querySelectorAll('.tl'); }
function marksOfHost(host) {
  if (host.agreementMarks === undefined) {
    var pair = host.closest('section.pair');
    host.agreementMarks = pair ? marksOf(pair) : null;
  }
  return host.agreementMarks;
}
if (report) {
  report.addOverlay(function (timeline, out, view) {
    var marks = marksOfHost(timeline.host);
    if (!marks) return;
    var a = view.a, pps = view.pps, W = view.width, h = view.height;
    for (var i = 0; i + 1 < marks.length; i += 2) {
      var x0 = (marks[i] - a) * pps, x1 = (marks[i + 1] - a) * pps;
      if (x1 < -4 || x0 > W + 4) continue;
      var x = Math.max(x0, -4), width = Math.max(Math.min(x1, W + 4) - x, 0);
      if (width < 3) { x -= (3 - width) / 2; width = 3; }
      out.push('<rect class="disagree" x="', x.toFixed(1), '" y="20" width="', width.toFixed(1),
        '" height="', h - 20, '" pointer-events="none"/>');
    }
  });
  // The timelines page.js drew before this script ran: drawn again with their shading.
  var drawn = document.querySelectorAll('section.pair .tl[data-drawn]');
  for (var d = 0; d < drawn.length; ++d) if (drawn[d].timeline) drawn[d].timeline.safeDraw();
  // A link to a pair (the tier table's file names) draws both its timelines at once.
  var drawLinkedPair = function () {
    var pair = /^#pair\d+$/.test(location.hash) && document.getElementById(location.hash.slice(1));
    if (!pair) return;
    var hosts = hostsOf(pair);
    for (var i = 0; i < hosts.length; ++i) report.ensure(hosts[i]);
  };
  window.addEventListener('hashchange', drawLinkedPair);
  drawLinkedPair();
  document.addEventListener('click', function (ev) {
    var li = ev.target.closest && ev.target.closest('ul.disagreements li[data-a]');
    if (!li) return;
    var hosts = hostsOf(li.closest('section.pair'));
    for (var i = 0; i < hosts.length; ++i) {
      var tl = report.ensure(hosts[i]);
      if (tl) tl.focus(+li.getAttribute('data-a'), +li.getAttribute('data-b'));
    }
    hosts[0].scrollIntoView({block: 'start'});
  });
}
document.body.setAttribute('data-agreement', 'ready');
})();
