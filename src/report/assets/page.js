// SPDX-License-Identifier: MIT
// The report page's script: draws each file's timeline from the JSON beside it when the file
// comes into view (all at once with the fragment #all), sorts the table, and records in #status
// how many timelines it drew and any error it met.
(function () {
'use strict';
// The files' sections, hidden while the browser read the page (laid out once, now, and not
// again with every piece it read).
var filesEl = document.getElementById('files');
if (filesEl) filesEl.removeAttribute('hidden');
var body = document.body;
var statusEl = document.getElementById('status');
var errors = [];
var drawnCount = 0;
function showStatus() {
  statusEl.setAttribute('data-timelines-drawn', String(drawnCount));
  body.setAttribute('data-timelines-drawn', String(drawnCount));
  statusEl.setAttribute('data-errors', errors.join(' | '));
  if (errors.length) {
    statusEl.hidden = false;
    statusEl.textContent = 'The page met an error: ' + errors.join(' | ');
  }
}
function noteError(e) {
  errors.push(e && e.message ? e.message + (e.stack ? ' ' + String(e.stack).split('\n')[1] : '') : String(e));
  showStatus();
}
window.addEventListener('error', function (ev) { noteError(ev.message + ' (line ' + ev.lineno + ')'); });

// Escaping, rounding, sorting and copying: helpers.js, embedded before this script.
var H = talvexHelpers, esc = H.esc;
function sec(t) { return String(+t.toFixed(6)); }
// The annotation scheme, written by the report beside the files' data: the tiers, the pause
// categories and placements, the disfluency codes, how each item's code is laid out, what the
// timeline says of a likely slip, and the measure groups by column. Nothing of it is written
// here again.
var SCHEME = JSON.parse(document.getElementById('scheme').textContent);

// ---- the table: only the rows in view are drawn; sorted by a click on a column title
// (numbers as numbers, N/A last), filtered by file name, its measure groups shown or hidden.
// The cells show each value rounded for reading; the exact text of measures.csv is the cell's
// title and is what a copy or the CSV download gives.
// The report writes the exponent of a rounded value with two digits at least.
function rounded(t) { return H.rounded(t, true); }
// The measure groups, each with its columns (the measures by number, then the slip count).
var GROUPS = SCHEME.groups;
var table = document.getElementById('measures');
var rowsEl = document.getElementById('rows');
var tableRows = rowsEl ? JSON.parse(rowsEl.textContent) : [];
var ROW_H = 20;
if (table && table.tHead) {
  var wrap = table.parentNode, tbody = table.tBodies[0], heads = table.tHead.rows[0].cells;
  var order = tableRows.map(function (r, i) { return i; }), shown = order;
  var filterText = '';
  var columns = heads.length;
  var groupOf = [];
  GROUPS.forEach(function (g, gi) { g.cols.forEach(function (c) { groupOf[c] = gi; }); });
  var groupShown = GROUPS.map(function () { return true; });
  var visible = [];  // the columns shown, in order; the file column always
  var display = tableRows.map(function (row) {
    return row.map(function (t, c) { return c === 0 ? t : rounded(t); });
  });
  // Column widths from the longest text of each column, so that they stay as rows come and go.
  var ruler = document.createElement('canvas').getContext('2d');
  ruler.font = getComputedStyle(table).font;
  var widths = [];
  for (var c = 0; c < columns; ++c) {
    var longest = '';
    for (var r = 0; r < display.length; ++r) if (display[r][c].length > longest.length) longest = display[r][c];
    var textWidth = Math.ceil(ruler.measureText(longest).width);
    // No word of the title broken (the title is bold, about a tenth wider).
    heads[c].textContent.split(' ').forEach(function (word) {
      textWidth = Math.max(textWidth, Math.ceil(ruler.measureText(word).width * 1.12));
    });
    widths.push(c === 0 ? Math.min(Math.max(textWidth + 20, 90), 300) : Math.max(textWidth + 18, 64));
    if (c > 0) heads[c].setAttribute('data-group', GROUPS[groupOf[c]].name);
  }
  var colgroup = document.createElement('colgroup');
  table.insertBefore(colgroup, table.firstChild);
  var applyColumns = function () {
    visible = [];
    var cols = '', total = 0;
    for (var c = 0; c < columns; ++c) {
      var on = c === 0 || groupShown[groupOf[c]];
      heads[c].hidden = !on;
      if (!on) continue;
      visible.push(c);
      cols += '<col style="width:' + widths[c] + 'px">';
      total += widths[c];
    }
    colgroup.innerHTML = cols;
    table.style.width = total + 'px';
  };
  var drawnRows = '';
  var drawRows = function () {
    var first = Math.max(0, Math.floor(wrap.scrollTop / ROW_H) - 15);
    // The box grows with its rows up to its greatest height: count on the window's height.
    var last = Math.min(shown.length, first + Math.ceil(Math.max(wrap.clientHeight, window.innerHeight) / ROW_H) + 30);
    var key = first + ':' + last;
    if (key === drawnRows) return;
    drawnRows = key;
    var html = [], span = visible.length;
    if (first > 0) html.push('<tr class="pad" style="height:', first * ROW_H, 'px"><td colspan="', span, '"></td></tr>');
    for (var i = first; i < last; ++i) {
      var n = shown[i] + 1, row = tableRows[shown[i]], text = display[shown[i]];
      html.push('<tr data-n="', n, '"><th scope="row" title="', esc(row[0]), '"><a href="#f', n, '">', esc(row[0]), '</a></th>');
      for (var j = 1; j < span; ++j) {
        var c = visible[j];
        if (text[c] === row[c]) html.push('<td>', esc(row[c]), '</td>');
        else html.push('<td class="rd" title="', esc(row[c]), '">', esc(text[c]), '</td>');
      }
      html.push('</tr>');
    }
    if (last < shown.length) html.push('<tr class="pad" style="height:', (shown.length - last) * ROW_H, 'px"><td colspan="', span, '"></td></tr>');
    tbody.innerHTML = html.join('');
  };
  var refresh = function () {
    shown = filterText ? order.filter(function (i) { return tableRows[i][0].indexOf(filterText) >= 0; }) : order;
    document.getElementById('shown').textContent = filterText ? shown.length + ' of ' + order.length + ' files' : '';
    drawnRows = '';
    drawRows();
  };
  var rowsPending = false;
  wrap.addEventListener('scroll', function () {
    if (rowsPending) return;
    rowsPending = true;
    requestAnimationFrame(function () { rowsPending = false; drawRows(); });
  });
  document.getElementById('filter').addEventListener('input', function (ev) {
    filterText = ev.target.value;
    refresh();
  });
  // The group switches: one check box per group.
  var groupsEl = document.getElementById('groups');
  if (groupsEl) {
    groupsEl.innerHTML = 'Measures shown: ' + GROUPS.map(function (g, gi) {
      return '<label><input type="checkbox" checked data-g="' + gi + '"> ' + g.name + ' (' + g.cols.length + ')</label>';
    }).join(' ');
    groupsEl.addEventListener('change', function (ev) {
      var gi = ev.target.getAttribute('data-g');
      if (gi === null) return;
      groupShown[+gi] = ev.target.checked;
      applyColumns();
      refresh();
    });
  }
  H.sortOnClick(table.tHead, order, tableRows, refresh);
  // A copy of cells of the table gives their exact values, tab-separated, a row per line.
  document.addEventListener('copy', function (ev) {
    H.copyCells(ev, table, visible.map(function (c) { return heads[c]; }), function (tr, j) {
      var n = +tr.getAttribute('data-n');
      return n ? tableRows[n - 1][visible[j]] : null;
    });
  });
  // The CSV download: the rows and columns shown, in the order shown, with exact values.
  var csvField = function (t) { return /[",\r\n]/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t; };
  // A file's name goes as measures.csv writes it, ="name", so that a spreadsheet takes it as
  // text and never as a formula of its own (a name such as =cmd|calc!A0).
  var nameField = function (t) { return csvField('="' + t.replace(/"/g, '""') + '"'); };
  window.talvexShownCsv = function () {
    var lines = [visible.map(function (c) { return csvField(c === 0 ? 'File' : heads[c].textContent); }).join(',')];
    shown.forEach(function (i) {
      lines.push(visible.map(function (c) { return c === 0 ? nameField(tableRows[i][c]) : csvField(tableRows[i][c]); }).join(','));
    });
    return lines.join('\r\n') + '\r\n';
  };
  var download = document.getElementById('download');
  if (download) {
    download.addEventListener('click', function () {
      var a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([window.talvexShownCsv()], {type: 'text/csv'}));
      a.download = 'measures-shown.csv';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
    });
  }
  applyColumns();
  refresh();
}

// ---- the timelines
// The rows, one per tier in the scheme's order, each in its band of the drawing.
var BANDS = [{y: 22, h: 24}, {y: 48, h: 30}, {y: 80, h: 26}, {y: 108, h: 22}, {y: 132, h: 20}];
var ROWS = SCHEME.tiers.map(function (tier, i) {
  return {key: tier.key, name: tier.name, point: tier.point, y: BANDS[i].y, h: BANDS[i].h};
});
var HEIGHT = 154, NAMES = 46, MAX_DETAIL = 1500;
var SYL = SCHEME.syllable, PAU = SCHEME.pause, UNI = SCHEME.unit, DIS = SCHEME.disfluency,
  SEN = SCHEME.sentence;
// A pause's code: a field per category, 0 where the label lacks its word, else its
// placement's value.
var FIELD_MASK = (1 << PAU.fieldBits) - 1;
function pauseField(code, c) { return (code >> (PAU.fieldBits * c)) & FIELD_MASK; }
var PLACEMENT_OF = {};
PAU.placements.forEach(function (p) { PLACEMENT_OF[p.value] = p; });
// The classes of each row, in drawing order; an item's classes are indexes into them. A
// category that is placed has a class per placement ('k-' word '-' placement), one that is
// not a class of its own; P_DARK: the label is drawn light on dark (within an AS-unit).
var P_CLASSES = [], P_DARK = [], P_CLASS_OF = [];
PAU.categories.forEach(function (cat) {
  var byValue = {};
  if (!cat.placed) {
    P_CLASSES.push('k-' + cat.word);
    P_DARK.push(false);
  }
  PAU.placements.forEach(function (p) {
    if (cat.placed) {
      P_CLASSES.push('k-' + cat.word + '-' + p.key);
      P_DARK.push(p.within);
    }
    byValue[p.value] = P_CLASSES.length - 1;
  });
  P_CLASS_OF.push(byValue);
});
var P_UNKNOWN = P_CLASSES.push('k-unknown') - 1;
P_DARK.push(false);
var A_CLASSES = [];
A_CLASSES[UNI.notUnit] = 'k-notunit';
A_CLASSES[UNI.unit] = 'k-unit';
A_CLASSES[UNI.clauseUnit] = 'k-cunit';
var D_CLASSES = DIS.codes.map(function (d) { return 'k-' + d.code; });
var D_UNKNOWN = D_CLASSES.push('k-unknown') - 1;
var E_CLASSES = ['k-sent0'];
E_CLASSES[SEN.counted] = 'k-sent';
var Y_CLASSES = ['y-sp', 'y-spd', 'y-un', 'y-und', 'y-out'];
var CLASSES = {};
CLASSES[SYL.key] = Y_CLASSES;
CLASSES[PAU.key] = P_CLASSES;
CLASSES[UNI.key] = A_CLASSES;
CLASSES[DIS.key] = D_CLASSES;
CLASSES[SEN.key] = E_CLASSES;

function pauseClasses(code) {
  var out = [];
  for (var c = 0; c < PAU.categories.length; ++c) {
    var v = pauseField(code, c);
    if (v) out.push(P_CLASS_OF[c][v]);
  }
  if (!out.length) out.push(P_UNKNOWN);
  return out;
}
function codeClasses(codes) {
  var out = [];
  for (var c = 0; c < DIS.codes.length; ++c) if (codes & DIS.codes[c].bit) out.push(c);
  if (!out.length) out.push(D_UNKNOWN);
  return out;
}
function syllableClass(f) {
  if (f & SYL.spoken) return f & SYL.disfluent ? 1 : 0;
  if (f & SYL.inPause) return f & SYL.disfluent ? 3 : 2;
  return 4;
}
// The likely slips the report marks, three numbers each (the tier's place in the scheme, the
// item's index in the tier's data, the kind's place among the slip kinds): each row's items
// get the kinds of their marks, by the items' places in the row.
function markSlips(rows, flat) {
  for (var i = 0; i + 2 < flat.length; i += 3) {
    var t = rows[SCHEME.tiers[flat[i]].key], k = t.pos[flat[i + 1]];
    (t.slip[k] = t.slip[k] || []).push(flat[i + 2]);
  }
}
function slipLines(lines, kinds) {
  (kinds || []).forEach(function (kind) { lines.push('likely slip: ' + SCHEME.slipKinds[kind].mark); });
}

// Items of one row sorted by start, with the running maximum of their ends.
function prepareIntervals(flat, key) {
  var n = flat.length / 4, order = new Array(n), i;
  for (i = 0; i < n; ++i) order[i] = i;
  var sorted = true;
  for (i = 1; i < n; ++i) if (flat[4 * i] < flat[4 * (i - 1)]) { sorted = false; break; }
  if (!sorted) order.sort(function (x, y) { return flat[4 * x] - flat[4 * y] || x - y; });
  var t = {n: n, min: new Float64Array(n), max: new Float64Array(n), lab: new Int32Array(n),
    code: new Int32Array(n), reach: new Float64Array(n), cls: new Array(n), pos: new Int32Array(n),
    slip: new Array(n)};
  var reach = -Infinity;
  for (i = 0; i < n; ++i) {
    t.pos[order[i]] = i;
    var k = 4 * order[i];
    t.min[i] = flat[k]; t.max[i] = flat[k + 1]; t.lab[i] = flat[k + 2]; t.code[i] = flat[k + 3];
    reach = Math.max(reach, flat[k + 1]);
    t.reach[i] = reach;
    var code = flat[k + 3];
    t.cls[i] = key === PAU.key ? pauseClasses(code) : key === DIS.key ? codeClasses(code) : [code];
  }
  return t;
}
function prepareSyllables(flat, labels) {
  var n = flat.length / 2, order = new Array(n), i;
  for (i = 0; i < n; ++i) order[i] = i;
  order.sort(function (x, y) { return flat[2 * x] - flat[2 * y] || x - y; });
  var lab = {};
  for (i = 0; i + 1 < labels.length; i += 2) lab[labels[i]] = labels[i + 1];
  var t = {n: n, time: new Float64Array(n), flag: new Int32Array(n), lab: new Int32Array(n),
    pos: new Int32Array(n), slip: new Array(n)};
  for (i = 0; i < n; ++i) {
    t.pos[order[i]] = i;
    t.time[i] = flat[2 * order[i]];
    t.flag[i] = flat[2 * order[i] + 1];
    t.lab[i] = order[i] in lab ? lab[order[i]] : -1;
  }
  return t;
}
// The first index whose value in arr is above (or, with orEqual, at or above) x.
function bound(arr, n, x, orEqual) {
  var lo = 0, hi = n;
  while (lo < hi) {
    var mid = (lo + hi) >> 1;
    if (orEqual ? arr[mid] < x : arr[mid] <= x) lo = mid + 1; else hi = mid;
  }
  return lo;
}

function Timeline(host, data) {
  this.host = host;
  this.data = data;
  this.labels = data.L || [];
  this.rows = {};
  ROWS.forEach(function (row) {
    this.rows[row.key] = row.point ? prepareSyllables(data[row.key] || [], data[SYL.marks] || [])
      : prepareIntervals(data[row.key] || [], row.key);
  }, this);
  markSlips(this.rows, data[SCHEME.slipMarks] || []);
  var span = data.t || [0, 1];
  this.t0 = Math.min(0, span[0]);
  this.t1 = Math.max(span[1], this.t0 + 0.001);
  this.dur = this.t1 - this.t0;
  this.mark = null;
  host.innerHTML =
    '<div class="tl-ctl"><button type="button" data-z="out" title="Zoom out">\u2212</button>' +
    '<input type="range" min="0" max="1000" value="0" aria-label="Zoom">' +
    '<button type="button" data-z="in" title="Zoom in">+</button>' +
    '<button type="button" data-z="fit">Whole file</button><span class="tl-info"></span></div>' +
    '<div class="tl-body"><svg class="tl-names" width="' + NAMES + '" height="' + HEIGHT + '"></svg>' +
    '<div class="tl-scroll"><div class="tl-space"><svg class="tl-svg" height="' + HEIGHT + '"><g></g></svg>' +
    '</div></div></div>';
  var names = '<text x="4" y="14" font-size="10" fill="#777">time (s)</text>';
  ROWS.forEach(function (r) {
    names += '<text x="4" y="' + (r.y + r.h / 2 + 4) + '" font-size="11" font-weight="600" fill="#444">' + r.name + '</text>';
  });
  host.querySelector('.tl-names').innerHTML = names;
  this.scroller = host.querySelector('.tl-scroll');
  this.space = host.querySelector('.tl-space');
  this.svg = host.querySelector('.tl-svg');
  this.g = this.svg.firstChild;
  this.slider = host.querySelector('input');
  this.info = host.querySelector('.tl-info');
  var self = this, pending = false;
  this.scroller.addEventListener('scroll', function () {
    if (pending) return;
    pending = true;
    requestAnimationFrame(function () { pending = false; self.safeDraw(); });
  });
  this.slider.addEventListener('input', function () {
    self.zoomTo(self.ppsAt(+self.slider.value), self.centre());
  });
  host.querySelector('.tl-ctl').addEventListener('click', function (ev) {
    var b = ev.target.closest('button');
    if (!b) return;
    var z = b.getAttribute('data-z');
    if (z === 'fit') self.zoomTo(self.minPps(), self.t0 + self.dur / 2);
    else self.zoomTo(self.pps * (z === 'in' ? 2 : 0.5), self.centre());
  });
  this.svg.addEventListener('mousemove', function (ev) { self.hover(ev); });
  this.svg.addEventListener('mouseleave', function () { tip.hidden = true; });
  this.width = this.viewWidth();
  this.pps = this.minPps();
  this.layout();
  this.draw(0);
}
// Every timeline of the page is as wide as the others: the width is measured once (a layout
// of the page) and again after the window's size changes, not once per timeline drawn.
var timelineWidth = 0;
Timeline.prototype.viewWidth = function () {
  if (!timelineWidth) timelineWidth = this.scroller.clientWidth;
  return Math.max(timelineWidth, 200);
};
Timeline.prototype.minPps = function () { return this.width / this.dur; };
Timeline.prototype.maxPps = function () { return Math.max(this.minPps(), Math.min(4000, 8e6 / this.dur)); };
Timeline.prototype.ppsAt = function (v) {
  return this.minPps() * Math.pow(this.maxPps() / this.minPps(), v / 1000);
};
Timeline.prototype.centre = function () {
  return this.t0 + (this.scroller.scrollLeft + this.width / 2) / this.pps;
};
Timeline.prototype.layout = function () {
  this.space.style.width = Math.ceil(this.dur * this.pps) + 'px';
  this.space.style.height = HEIGHT + 'px';
  this.svg.setAttribute('width', this.width);
  var ratio = this.maxPps() / this.minPps();
  this.slider.value = ratio > 1 ? Math.round(1000 * Math.log(this.pps / this.minPps()) / Math.log(ratio)) : 0;
};
Timeline.prototype.zoomTo = function (pps, centre) {
  this.pps = Math.min(this.maxPps(), Math.max(this.minPps(), pps));
  this.layout();
  this.scroller.scrollLeft = Math.max(0, (centre - this.t0) * this.pps - this.width / 2);
  this.safeDraw();
};
Timeline.prototype.resize = function () {
  var w = this.viewWidth();
  if (w === this.width) return;
  var c = this.centre(), atMin = this.pps <= this.minPps() * 1.0001;
  this.width = w;
  this.zoomTo(atMin ? this.minPps() : this.pps, c);
};
Timeline.prototype.focus = function (a, b) {
  this.mark = [a, b];
  this.zoomTo(this.width / (b - a + 3), (a + b) / 2);
};
Timeline.prototype.safeDraw = function () {
  try { this.draw(); } catch (e) { noteError(e); }
};
// What another page draws over every timeline (the agreement page: its disagreements), added
// through talvexReport.addOverlay(overlay): at each drawing, after the rows and the marked
// item, overlay(timeline, out, view) pushes SVG text onto out, the drawing's pieces. view: a
// and b (the times at the window's edges, s), width (px), pps (pixels per second) and height
// (px) of the drawing; timeline.host is the element the timeline is drawn in. Timelines drawn
// before an overlay is added are drawn with it at their next drawing (safeDraw()).
var overlays = [];
// One visible window [a, b]: the axis, then each row. left: how far the timeline is scrolled
// sideways, when known (asking the browser lays out the page).
Timeline.prototype.draw = function (left) {
  var W = this.width, pps = this.pps;
  var a = this.t0 + (left === undefined ? this.scroller.scrollLeft : left) / pps, b = a + W / pps;
  this.a = a;
  var out = [];
  this.drawAxis(out, a, b, W, pps);
  for (var r = 0; r < ROWS.length; ++r) {
    if (ROWS[r].point) this.drawPoints(out, r, a, b, W, pps);
    else this.drawIntervals(out, r, a, b, W, pps);
  }
  if (this.mark) {
    var x0 = (this.mark[0] - a) * pps, x1 = (this.mark[1] - a) * pps;
    if (x1 >= -4 && x0 <= W + 4) {
      out.push('<rect class="mark" x="', (Math.max(x0, -4) - 3).toFixed(1), '" y="20" width="',
        (Math.min(x1, W + 4) - Math.max(x0, -4) + 6).toFixed(1), '" height="', HEIGHT - 20,
        '" pointer-events="none"/>');
    }
  }
  for (var o = 0; o < overlays.length; ++o) {
    overlays[o](this, out, {a: a, b: b, width: W, pps: pps, height: HEIGHT});
  }
  this.g.innerHTML = out.join('');
  this.info.textContent = 'showing ' + sec(Math.max(a, this.t0)) + '\u2013' + sec(Math.min(b, this.t1)) +
    ' s of ' + sec(this.t0) + '\u2013' + sec(this.t1) + ' s';
};
var STEPS = [0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120,
  300, 600, 900, 1800, 3600];
Timeline.prototype.drawAxis = function (out, a, b, W, pps) {
  var step = 3600;
  for (var s = 0; s < STEPS.length; ++s) if (STEPS[s] * pps >= 80) { step = STEPS[s]; break; }
  var digits = step >= 1 ? 0 : Math.ceil(-Math.log10(step) - 1e-9);
  var clock = this.dur > 120 && step >= 1;
  out.push('<g class="axis"><line x1="0" x2="', W, '" y1="20" y2="20"/>');
  for (var i = Math.ceil(a / step); i * step <= b; ++i) {
    var t = i * step, x = ((t - a) * pps).toFixed(1);
    var label = clock ? Math.floor(t / 60) + ':' + ('0' + Math.round(t % 60)).slice(-2) : t.toFixed(digits);
    var anchor = x < 14 ? 'start' : x > W - 14 ? 'end' : 'middle';
    out.push('<line x1="', x, '" x2="', x, '" y1="14" y2="20"/><text x="', x, '" y="11" text-anchor="', anchor, '">',
      label, '</text><line class="grid" x1="', x, '" x2="', x, '" y1="21" y2="', HEIGHT, '"/>');
  }
  out.push('</g>');
};

// Columns covered by each class, drawn as runs: for windows with too many items to draw one by one.
function drawCover(out, cover, classes, W, y, h, r) {
  for (var c = 0; c < classes.length; ++c) {
    var base = c * W, x = 0;
    while (x < W) {
      if (!cover[base + x]) { ++x; continue; }
      var start = x;
      while (x < W && cover[base + x]) ++x;
      out.push('<rect class="', classes[c], '" x="', start, '" y="', y, '" width="', x - start,
        '" height="', h, '" data-r="', r, '" data-agg="1"/>');
    }
  }
}
Timeline.prototype.drawIntervals = function (out, r, a, b, W, pps) {
  var row = ROWS[r], t = this.rows[row.key], classes = CLASSES[row.key];
  if (!t.n) return;
  var hi = bound(t.min, t.n, b, false), lo = bound(t.reach, t.n, a, true), k, x0, x1;
  if (hi - lo > MAX_DETAIL) {
    var cover = new Uint8Array(classes.length * W);
    for (k = lo; k < hi; ++k) {
      if (t.max[k] < a) continue;
      x0 = Math.max(0, Math.floor((t.min[k] - a) * pps));
      x1 = Math.min(W, Math.max(x0 + 1, Math.ceil((t.max[k] - a) * pps)));
      var cl = t.cls[k];
      for (var j = 0; j < cl.length; ++j) cover.fill(1, cl[j] * W + x0, cl[j] * W + x1);
    }
    drawCover(out, cover, classes, W, row.y, row.h, r);
    return;
  }
  for (k = lo; k < hi; ++k) {
    if (t.max[k] < a) continue;
    x0 = Math.max(-2, (t.min[k] - a) * pps);
    x1 = Math.min(W + 2, (t.max[k] - a) * pps);
    var w = Math.max(x1 - x0, 1), cls = t.cls[k], bh = row.h / cls.length;
    var slip = t.slip[k] ? ' slip' : '';
    for (var c = 0; c < cls.length; ++c) {
      out.push('<rect class="', classes[cls[c]], slip, '" x="', x0.toFixed(1), '" y="', (row.y + c * bh).toFixed(1),
        '" width="', w.toFixed(1), '" height="', bh.toFixed(1), '" data-r="', r, '" data-i="', k, '"/>');
    }
    var label = t.lab[k] >= 0 ? this.labels[t.lab[k]] : '';
    if (label && w > 12) {
      var fit = Math.floor((w - 4) / 6.2);
      if (fit >= 1) {
        var shown = label.length > fit ? label.slice(0, Math.max(fit - 1, 1)) + '\u2026' : label;
        var dark = row.key === PAU.key && P_DARK[cls[0]];
        out.push('<text class="', dark ? 'labw' : 'lab', '" x="', (Math.max(x0, 0) + 3).toFixed(1), '" y="',
          (row.y + row.h / 2 + 4).toFixed(1), '">', esc(shown), '</text>');
      }
    }
  }
};
Timeline.prototype.drawPoints = function (out, r, a, b, W, pps) {
  var row = ROWS[r], t = this.rows[row.key], k;
  if (!t.n) return;
  var lo = bound(t.time, t.n, a, true), hi = bound(t.time, t.n, b, false);
  var mid = row.y + row.h / 2;
  if (hi - lo > MAX_DETAIL) {
    var cover = new Uint8Array(Y_CLASSES.length * W);
    for (k = lo; k < hi; ++k) {
      var x = Math.min(W - 1, Math.max(0, Math.floor((t.time[k] - a) * pps)));
      cover[syllableClass(t.flag[k]) * W + x] = 1;
    }
    drawCover(out, cover, Y_CLASSES, W, row.y + 3, row.h - 6, r);
    return;
  }
  for (k = lo; k < hi; ++k) {
    var cx = ((t.time[k] - a) * pps).toFixed(1), c = syllableClass(t.flag[k]);
    out.push('<line class="tick" x1="', cx, '" x2="', cx, '" y1="', row.y, '" y2="', row.y + row.h, '"/>');
    // A likely slip is a diamond, not a dot: told apart by shape as well as colour.
    if (t.slip[k]) {
      out.push('<path class="y-out" d="M', cx, ' ', mid - 6, 'l6 6-6 6-6-6z" data-r="', r, '" data-i="', k, '"/>');
    } else {
      out.push('<circle class="', Y_CLASSES[c], '" cx="', cx, '" cy="', mid, '" r="4.5" data-r="', r, '" data-i="', k, '"/>');
    }
  }
};

// ---- what an item is and how it was counted, for the tooltip
Timeline.prototype.describe = function (r, k) {
  var key = ROWS[r].key, t = this.rows[key], lines = [];
  if (ROWS[r].point) {
    var f = t.flag[k];
    lines.push(ROWS[r].name + ' point at ' + sec(t.time[k]) + ' s');
    if (t.lab[k] >= 0) lines.push('mark: "' + this.labels[t.lab[k]] + '"');
    lines.push(f & SYL.spoken ? SYL.spokenText : SYL.unspokenText);
    if (f & SYL.disfluent) lines.push(SYL.disfluentText);
    if (!(f & SYL.spoken) && (f & SYL.inPause)) lines.push(SYL.inPauseText);
    slipLines(lines, t.slip[k]);
    return lines.join('\n');
  }
  var name = ROWS[r].name, code = t.code[k];
  lines.push(name + ' ' + sec(t.min[k]) + '\u2013' + sec(t.max[k]) + ' s (' + sec(t.max[k] - t.min[k]) + ' s)');
  var text = t.lab[k] >= 0 ? this.labels[t.lab[k]] : '';
  lines.push('label: "' + (text.length > 200 ? text.slice(0, 200) + '\u2026' : text) + '"');
  if (key === PAU.key) {
    for (var c = 0; c < PAU.categories.length; ++c) {
      var v = pauseField(code, c), cat = PAU.categories[c];
      if (!v) continue;
      var place = PLACEMENT_OF[v];
      lines.push('counted as ' + cat.shown + (cat.placed ? ', ' + place.text + ' (' + place.key + ')' : ''));
    }
  } else if (key === UNI.key) {
    if (code !== UNI.notUnit) {
      lines.push(code === UNI.clauseUnit ? 'AS-unit, clause flag Y (label longer than one character)'
        : 'AS-unit, clause flag N');
    }
  } else if (key === DIS.key) {
    var found = [];
    DIS.codes.forEach(function (d) { if (code & d.bit) found.push(d.code + ' (' + d.shown + ')'); });
    if (found.length) lines.push('counted as ' + found.join(', '));
  } else if (key === SEN.key) {
    lines.push(code === SEN.counted ? 'counted as a sentence' : 'not counted (the label is not ' + SEN.labels + ')');
  }
  slipLines(lines, t.slip[k]);
  return lines.join('\n');
};
var tip = document.getElementById('tip');
Timeline.prototype.hover = function (ev) {
  var el = ev.target;
  var r = el.getAttribute && el.getAttribute('data-r');
  if (r === null || r === undefined) { tip.hidden = true; return; }
  if (el.getAttribute('data-agg')) {
    tip.textContent = ROWS[+r].name + ': too many items to draw one by one here; zoom in to see each';
  } else {
    tip.textContent = this.describe(+r, +el.getAttribute('data-i'));
  }
  tip.hidden = false;
  var x = ev.clientX + 14, y = ev.clientY + 14;
  if (x + tip.offsetWidth > window.innerWidth - 4) x = Math.max(4, ev.clientX - tip.offsetWidth - 10);
  if (y + tip.offsetHeight > window.innerHeight - 4) y = Math.max(4, ev.clientY - tip.offsetHeight - 10);
  tip.style.left = x + 'px';
  tip.style.top = y + 'px';
};

// ---- drawing lazily: a timeline is built when its file comes into view
// A timeline far from the view is not resized with the window (which would lay out the page
// for each), but when it comes near again.
var live = [];
var nearView = 'IntersectionObserver' in window ? new IntersectionObserver(function (entries) {
  entries.forEach(function (en) {
    var tl = en.target.querySelector('.tl').timeline;
    if (!tl) return;
    tl.near = en.isIntersecting;
    if (tl.near && tl.stale) {
      tl.stale = false;
      try { tl.resize(); } catch (e) { noteError(e); }
    }
  });
}, {rootMargin: '300px 0px'}) : null;
function ensure(host) {
  if (host.timeline) return host.timeline;
  try {
    var data = JSON.parse(document.getElementById('d' + host.getAttribute('data-i')).textContent);
    host.timeline = new Timeline(host, data);
    host.timeline.near = true;
    live.push(host.timeline);
    if (nearView) nearView.observe(host.parentNode);
    host.setAttribute('data-drawn', '1');
    ++drawnCount;
  } catch (e) {
    noteError(e);
  }
  showStatus();
  return host.timeline;
}
// The fragment may hold switches, comma-separated: "all" draws every timeline at once,
// "sort=K" sorts the table by column K ("sort=K-" in reverse), as clicks would.
var switches = location.hash.slice(1).split(',');
var hosts = document.querySelectorAll('.tl');
if (switches.indexOf('all') >= 0 || !('IntersectionObserver' in window)) {
  for (var h = 0; h < hosts.length; ++h) ensure(hosts[h]);
} else {
  // The observer watches each file's section, which is laid out while its contents are not.
  var seen = new IntersectionObserver(function (entries) {
    entries.forEach(function (en) {
      if (en.isIntersecting) { seen.unobserve(en.target); ensure(en.target.querySelector('.tl')); }
    });
  }, {rootMargin: '300px 0px'});
  // The files in view at the start are drawn at once, not when the observer first reports
  // (which a busy machine may put off). They are found by halving: asking each file's place
  // makes the browser lay out the page anew after every drawing, for every file of the page.
  // Each file's section is asked, not its timeline: the section keeps its size while it is
  // out of view, without its contents being laid out.
  var near = function (i) {
    var box = hosts[i].parentNode.getBoundingClientRect();
    return box.bottom <= -300 ? -1 : box.top >= window.innerHeight + 300 ? 1 : 0;
  };
  var lo = 0, hi = hosts.length;
  while (lo < hi) {
    var mid = (lo + hi) >> 1;
    if (near(mid) < 0) lo = mid + 1; else hi = mid;
  }
  var inView = [];
  for (var i = lo; i < hosts.length && near(i) === 0; ++i) inView.push(hosts[i]);
  for (var j = 0; j < hosts.length; ++j) if (inView.indexOf(hosts[j]) < 0) seen.observe(hosts[j].parentNode);
  inView.forEach(ensure);
}
// A link to a file (the table's file names, the slip summary's) draws its timeline at once,
// not when the observer reports the file in view.
function drawLinkedFile() {
  var m = /^#f(\d+)$/.exec(location.hash);
  var host = m && document.getElementById('tl' + m[1]);
  if (host) ensure(host);
}
window.addEventListener('hashchange', drawLinkedFile);
drawLinkedFile();
var resizing = 0;
window.addEventListener('resize', function () {
  clearTimeout(resizing);
  resizing = setTimeout(function () {
    timelineWidth = 0;
    live.forEach(function (tl) {
      if (!tl.near) { tl.stale = true; return; }
      try { tl.resize(); } catch (e) { noteError(e); }
    });
  }, 150);
});
document.addEventListener('click', function (ev) {
  var li = ev.target.closest && ev.target.closest('.slips li[data-a]');
  if (!li) return;
  var host = document.getElementById('tl' + li.closest('.file').getAttribute('data-i'));
  var tl = ensure(host);
  if (!tl) return;
  tl.focus(+li.getAttribute('data-a'), +li.getAttribute('data-b'));
  host.scrollIntoView({block: 'nearest'});
});
switches.forEach(function (part) {
  var m = /^sort=(\d+)(-?)$/.exec(part);
  var th = m && table && table.tHead.rows[0].cells[+m[1]];
  if (!th) return;
  th.click();
  if (m[2]) th.click();
});
// The agreement page shades its disagreements on the same timelines: ensure(host) draws the
// timeline of a .tl element at once and returns it, addOverlay (above) adds to every drawing.
window.talvexReport = {
  Timeline: Timeline, ensure: ensure, addOverlay: function (overlay) { overlays.push(overlay); }
};
showStatus();
statusEl.setAttribute('data-state', 'ready');
})();
