// SPDX-License-Identifier: MIT
// The pages' shared helpers (src/report/assets/helpers.js) under node: the values rounded for
// reading as each page shows them (the report pads the exponent, the agreement page does not),
// and the sort of a table's rows. Run as: node page_helpers_test.js HELPERS_JS
'use strict';
const fs = require('fs');
const vm = require('vm');
const context = {};
vm.runInNewContext(fs.readFileSync(process.argv[2], 'utf8') + '\nthis.H = talvexHelpers;', context);
const H = context.H;
let failed = 0;
function check(what, got, want) {
  if (got !== want) {
    ++failed;
    console.log(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
  }
}
// [exact text, the report's, the agreement page's]
[
  ['12', '12', '12'], ['N/A', 'N/A', 'N/A'], ['nan', 'nan', 'nan'], ['inf', 'inf', 'inf'],
  ['0.0', '0.0', '0.0'], ['1.0', '1.0', '1.0'], ['0.998898695259801', '0.9989', '0.9989'],
  ['0.0015789473684210424', '0.001579', '0.001579'], ['93.5', '93.5', '93.5'],
  ['123456.789', '123456.8', '123456.8'], ['-2.5e-05', '-2.5e-05', '-2.5e-5'],
  ['1.23456e-07', '1.235e-07', '1.235e-7'], ['3e+20', '3e+20', '3e+20'],
  ['1.5e+15', '1.5e+15', '1.5e+15'], ['0.0001', '0.0001', '0.0001'],
].forEach(([exact, report, agreement]) => {
  check(`report ${exact}`, H.rounded(exact, true), report);
  check(`agreement ${exact}`, H.rounded(exact, false), agreement);
});
// Numbers as numbers, N/A and nan last either way, ties in the rows' order; names as a reader
// orders them (f2 before f10).
const rows = [['f10', '2'], ['f2', 'N/A'], ['f1', '10'], ['f3', '2'], ['f4', 'nan'], ['f5', '-inf']];
const sorted = (col, dir) => {
  const order = rows.map((r, i) => i);
  H.sortRows(order, rows, col, dir);
  return order.map((i) => rows[i][0]).join(' ');
};
check('by number', sorted(1, 1), 'f5 f10 f3 f1 f2 f4');
check('by number, reversed', sorted(1, -1), 'f1 f10 f3 f5 f2 f4');
check('by name', sorted(0, 1), 'f1 f2 f3 f4 f5 f10');
check('escaped', H.esc(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
process.exit(failed ? 1 : 0);
