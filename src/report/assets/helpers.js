// SPDX-License-Identifier: MIT
// What the report page's script and the agreement page's script both use: escaping, the
// values rounded for reading, the sort of a table's rows, and the copy of a table's cells.
// Embedded at build time before page.js (so in the report and in the agreement page, once).
var talvexHelpers = (function () {
'use strict';
function esc(s) {
  return String(s).replace(/[&<>"']/g, function (c) {
    return c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : c === '"' ? '&quot;' : '&#39;';
  });
}
// A real with four significant digits (never fewer than its whole digits), trailing zeros
// dropped but one kept after the point; counts, N/A, inf and nan as they stand. Very small and
// very large values in exponent form: the report writes the exponent with two digits at least
// (padExponent: 1e-05), the agreement page as JavaScript does (1e-5).
function rounded(t, padExponent) {
  if (!/[.e]/.test(t) || t === 'nan') return t;
  var v = Number(t), a = Math.abs(v);
  if (!isFinite(v) || v === 0) return t;
  if (a < 1e-4 || a >= 1e15) {
    var e = v.toExponential(3).replace(/\.?0+e/, 'e');
    return padExponent ? e.replace(/e([+-])(\d)$/, 'e$10$2') : e;
  }
  var s = v.toFixed(Math.max(1, 3 - Math.floor(Math.log10(a))));
  return s.replace(/(\.\d*?)0+$/, '$1').replace(/\.$/, '.0');
}
// A cell's text as a number for sorting: N/A, nan and the empty text are NaN.
function numKey(t) {
  if (t === 'inf') return Infinity;
  if (t === '-inf') return -Infinity;
  if (t === 'N/A' || t === 'nan' || t === '') return NaN;
  return Number(t);
}
var collator = new Intl.Collator(undefined, {numeric: true});
// Sorts order (indexes into rows) by column col of the rows' texts, dir 1 or -1: names (col 0)
// by the collator, other columns as numbers with NaN last in either direction; ties keep the
// rows' own order.
function sortRows(order, rows, col, dir) {
  var keys = rows.map(function (row) { return col === 0 ? row[0] : numKey(row[col]); });
  order.sort(function (x, y) {
    if (col === 0) return dir * collator.compare(keys[x], keys[y]) || x - y;
    var xn = keys[x] !== keys[x], yn = keys[y] !== keys[y];
    if (xn || yn) return xn === yn ? x - y : (xn ? 1 : -1);
    if (keys[x] === keys[y]) return x - y;
    return keys[x] < keys[y] ? -dir : dir;
  });
}
// Sorts order by the column whose title in head (a table's head) is clicked, and again in
// reverse at a second click, marks the title with aria-sort, then calls refresh().
function sortOnClick(head, order, rows, refresh) {
  var sortCol = -1, sortDir = 1;
  head.addEventListener('click', function (ev) {
    var th = ev.target.closest('th');
    if (!th) return;
    var col = th.cellIndex;
    sortDir = col === sortCol ? -sortDir : 1;
    sortCol = col;
    sortRows(order, rows, col, sortDir);
    Array.prototype.forEach.call(th.parentNode.cells, function (cell) { cell.removeAttribute('aria-sort'); });
    th.setAttribute('aria-sort', sortDir > 0 ? 'ascending' : 'descending');
    refresh();
  });
}
// A copy of cells of a table whose rows are drawn from data: the exact texts of the cells
// selected, tab-separated, a row per line, with the titles selected first. titles: the
// heading cells in the table's column order; exactOf(tr, j): the exact text of cell j of a row
// of the table's body or foot, or null for a row that holds no data (a spacer). Returns false when the
// selection is not in the table.
function copyCells(ev, table, titles, exactOf) {
  var sel = window.getSelection();
  if (!sel || !sel.rangeCount || sel.isCollapsed || !sel.containsNode(table, true)) return false;
  var lines = [];
  var chosen = titles.filter(function (th) { return sel.containsNode(th, true); });
  if (chosen.length) lines.push(chosen.map(function (th) { return th.textContent; }).join('\t'));
  Array.prototype.forEach.call(table.rows, function (tr) {
    if (tr.parentNode === table.tHead || exactOf(tr, 0) === null || !sel.containsNode(tr, true)) return;
    var cells = [];
    for (var j = 0; j < tr.cells.length; ++j) {
      if (sel.containsNode(tr.cells[j], true)) cells.push(exactOf(tr, j));
    }
    lines.push(cells.join('\t'));
  });
  if (!lines.length || !ev.clipboardData) return false;
  ev.clipboardData.setData('text/plain', lines.join('\n') + '\n');
  ev.preventDefault();
  return true;
}
return {esc: esc, rounded: rounded, numKey: numKey, sortRows: sortRows, sortOnClick: sortOnClick,
  copyCells: copyCells};
})();
