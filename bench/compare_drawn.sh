#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes what a build's report page draws: the page of DIR (with --agreement, the agreement page
# of DIR_A against DIR_B) opened in headless Chromium with every timeline drawn, then one line
# per drawn item, its file's number, its element, its classes and its tooltip, into OUT. Two
# builds draw the same when their OUTs are the same.
#   bash bench/compare_drawn.sh CLI DIR OUT
#   bash bench/compare_drawn.sh --agreement CLI DIR_A DIR_B OUT
set -e
if [ "${1:-}" = "--agreement" ]; then
  cli="$2"; dirs=("$3" "$4"); out="$5"; command=(--agreement "@WORK@/agreement.csv")
else
  cli="$1"; dirs=("$2"); out="$3"; command=()
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" "${command[@]/@WORK@/$work}" --report "$work/page.html" "${dirs[@]}" > /dev/null 2>&1 || true
cat > "$work/driver.html" <<HTML
<!DOCTYPE html><html><body><iframe id="f" src="page.html#all" style="width:1400px;height:900px"></iframe><pre id="out">waiting</pre><script>
var f = document.getElementById('f');
f.addEventListener('load', function () { setTimeout(function () {
  var out = document.getElementById('out'), lines = [];
  try {
    var d = f.contentDocument;
    lines.push('errors: ' + d.getElementById('status').getAttribute('data-errors'));
    Array.prototype.forEach.call(d.querySelectorAll('.tl'), function (host, h) {
      Array.prototype.forEach.call(host.querySelectorAll('.tl-svg [data-r]'), function (el) {
        var i = el.getAttribute('data-i');
        lines.push(h + ' ' + el.tagName + ' ' + el.getAttribute('class') + ' ' + (i === null ? 'agg' : host.timeline.describe(+el.getAttribute('data-r'), +i).split('\n').join(' / ')));
      });
    });
  } catch (e) { lines.push('error: ' + e); }
  out.textContent = lines.join('\n');
}, 500); });
</script></body></html>
HTML
timeout 300 chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars --window-size=1400,2000 --virtual-time-budget=60000 --user-data-dir="$work/profile" --allow-file-access-from-files --dump-dom "file://$work/driver.html" > "$work/dom" 2>/dev/null
python3 - "$work/dom" "$out" <<'PY'
import sys, html
d = open(sys.argv[1]).read()
s = d.find('<pre id="out">'); e = d.find('</pre>', s)
open(sys.argv[2], 'w').write(html.unescape(d[s+14:e]) + '\n')
PY
