// SPDX-License-Identifier: MIT
// Opens a page this program wrote in headless Chromium and measures, over the DevTools
// protocol (on a pipe: no port, no network), how long the page takes to show itself and to
// answer the reader:
//   node page_probe.js PAGE [--sort] [--jump] [--profile N] [--hash H] [--shot PNG] [--eval BODY]
// It prints one line of JSON: first paint and first contentful paint (the browser's own paint
// timing, from the start of the navigation), ready (the page's script done), shown (the first
// frame painted after it), and with --sort the time from a click on a column title to the
// next painted frame, sorted again in reverse, and a filter typed (the report's table, or the
// agreement page's tier table); with --jump the time from
// following the link of the last file to the frame that shows its timeline drawn. With
// --profile N it also prints the N functions that took the most time while the page opened.
// --hash H opens PAGE#H; --shot PNG then saves a screenshot of the window once the timelines in
// view are drawn (for comparing two builds' pages byte for byte). --eval BODY runs BODY as an
// async function in the page (frame() awaits the next painted frame) and prints what it returns.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const args = process.argv.slice(2);
const page = path.resolve(args[0]);
const wantSort = args.includes('--sort');
const wantJump = args.includes('--jump');
const profileAt = args.indexOf('--profile');
const profileTop = profileAt >= 0 ? +args[profileAt + 1] : 0;
const wantTrace = args.includes('--trace');
const option = (name) => { const at = args.indexOf(name); return at >= 0 ? args[at + 1] : null; };
const hash = option('--hash');
const shot = option('--shot');
const extra = option('--eval');
const chromium = process.env.TALVEX_CHROMIUM || 'chromium';
const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'page-probe-'));

const browser = spawn(chromium, [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--hide-scrollbars', '--window-size=1400,900',
  '--remote-debugging-pipe', '--user-data-dir=' + profileDir, 'about:blank',
], {stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe']});
const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];

let nextId = 1, buffered = '';
const waiting = new Map(), listeners = [];
fromBrowser.on('data', (chunk) => {
  buffered += chunk.toString('utf8');
  let end;
  while ((end = buffered.indexOf('\0')) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id && waiting.has(message.id)) {
      const {resolve, reject} = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    } else if (message.method) {
      listeners.slice().forEach((l) => l(message));
    }
  }
});
function send(method, params, sessionId) {
  const id = nextId++;
  const message = {id, method, params: params || {}};
  if (sessionId) message.sessionId = sessionId;
  toBrowser.write(JSON.stringify(message) + '\0');
  return new Promise((resolve, reject) => waiting.set(id, {resolve, reject}));
}
function nextEvent(method, sessionId) {
  return new Promise((resolve) => {
    const l = (m) => {
      if (m.method === method && m.sessionId === sessionId) {
        listeners.splice(listeners.indexOf(l), 1);
        resolve(m.params);
      }
    };
    listeners.push(l);
  });
}

// Runs in the page: the time from now to the next painted frame after action() (a frame is
// painted after the animation-frame callbacks; the task after them runs once it is out).
const FRAME = 'function frame(){return new Promise(function(r){requestAnimationFrame(function(){setTimeout(r,0);});});}';

async function main() {
  const {targetInfos} = await send('Target.getTargets');
  const target = targetInfos.find((t) => t.type === 'page');
  const {sessionId} = await send('Target.attachToTarget', {targetId: target.targetId, flatten: true});
  const run = (method, params) => send(method, params, sessionId);
  const evaluate = async (expression) => {
    const r = await run('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails) throw new Error(JSON.stringify(r.exceptionDetails));
    return r.result.value;
  };
  await run('Page.enable');
  await run('Runtime.enable');
  // The moment the page's script says it is ready, and the first frame painted after it.
  await run('Page.addScriptToEvaluateOnNewDocument', {source: `
    new MutationObserver(function (list, observer) {
      var s = document.getElementById('status');
      if (!s || s.getAttribute('data-state') !== 'ready' || window.__ready) return;
      window.__ready = performance.now();
      observer.disconnect();
      requestAnimationFrame(function () { setTimeout(function () { window.__shown = performance.now(); }, 0); });
    }).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-state']});`});
  if (profileTop) {
    await run('Profiler.enable');
    await run('Profiler.setSamplingInterval', {interval: 1000});
    await run('Profiler.start');
  }
  const traced = [];
  let traceDone = null;
  if (wantTrace) {
    listeners.push((m) => { if (m.method === 'Tracing.dataCollected') traced.push(...m.params.value); });
    traceDone = nextEvent('Tracing.tracingComplete', undefined);
    await send('Tracing.start', {categories: 'devtools.timeline', transferMode: 'ReportEvents'});
  }
  const loaded = nextEvent('Page.loadEventFired', sessionId);
  await run('Page.navigate', {url: 'file://' + page + (hash ? '#' + hash : '')});
  await loaded;
  const result = await evaluate(`(async function () {
    ${FRAME}
    while (!window.__shown) await frame();
    var paint = {};
    performance.getEntriesByType('paint').forEach(function (e) { paint[e.name] = e.startTime; });
    var nav = performance.getEntriesByType('navigation')[0];
    return {firstPaint: paint['first-paint'], firstContentfulPaint: paint['first-contentful-paint'],
      domContentLoaded: nav.domContentLoadedEventEnd, load: nav.loadEventEnd,
      ready: window.__ready, shown: window.__shown,
      timelinesDrawn: +document.body.getAttribute('data-timelines-drawn'),
      errors: document.getElementById('status').getAttribute('data-errors')};
  })()`);
  result.page = path.basename(page);
  result.bytes = fs.statSync(page).size;
  if (profileTop) {
    const {profile} = await run('Profiler.stop');
    const self = new Map();
    const dt = profile.timeDeltas;
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    for (let i = 0; i < profile.samples.length; ++i) {
      const n = byId.get(profile.samples[i]);
      const f = n.callFrame;
      const key = (f.functionName || '(anonymous)') + ' ' + path.basename(f.url || '') + ':' + (f.lineNumber + 1);
      self.set(key, (self.get(key) || 0) + (dt[i + 1] || 0) / 1000);
    }
    result.profile = [...self.entries()].sort((x, y) => y[1] - x[1]).slice(0, profileTop)
      .map(([k, ms]) => k + ' ' + ms.toFixed(0) + ' ms');
  }
  if (wantTrace) {
    await send('Tracing.end');
    await traceDone;
    // The time of the main thread's work by kind: complete events and begin/end pairs.
    const total = new Map(), open = new Map();
    traced.forEach((e) => {
      if (e.ph === 'X' && e.dur) total.set(e.name, (total.get(e.name) || 0) + e.dur / 1000);
      else if (e.ph === 'B') open.set(e.tid + e.name, e.ts);
      else if (e.ph === 'E' && open.has(e.tid + e.name)) {
        total.set(e.name, (total.get(e.name) || 0) + (e.ts - open.get(e.tid + e.name)) / 1000);
      }
    });
    result.trace = [...total.entries()].sort((x, y) => y[1] - x[1]).slice(0, 25)
      .map(([k, ms]) => k + ' ' + ms.toFixed(0) + ' ms');
  }
  if (wantSort) {
    Object.assign(result, await evaluate(`(async function () {
      ${FRAME}
      async function timed(action) { var t0 = performance.now(); action(); await frame(); return performance.now() - t0; }
      // The report's table, else the agreement page's tier table.
      var th = document.querySelector('#measures thead th:nth-child(12)') ||
        document.querySelector('#tier-table thead th:nth-child(12)');
      var filter = document.getElementById('filter') || document.getElementById('tier-filter');
      var out = {};
      // A page written before the tier table could be sorted and filtered: nothing to time.
      if (!th || !filter) return out;
      out.sort = await timed(function () { th.click(); });
      out.sortReverse = await timed(function () { th.click(); });
      out.filter = await timed(function () { filter.value = '1'; filter.dispatchEvent(new Event('input')); });
      out.filterCleared = await timed(function () { filter.value = ''; filter.dispatchEvent(new Event('input')); });
      return out;
    })()`));
  }
  if (wantJump) {
    result.jump = await evaluate(`(async function () {
      ${FRAME}
      var files = document.querySelectorAll('section.file'), last = files[files.length - 1];
      var host = last.querySelector('.tl'), t0 = performance.now();
      location.hash = '#' + last.id;
      for (var i = 0; i < 600 && host.getAttribute('data-drawn') !== '1'; ++i) await frame();
      await frame();
      return host.getAttribute('data-drawn') === '1' ? performance.now() - t0 : null;
    })()`);
  }
  if (extra) result.eval = await evaluate(`(async function () { ${FRAME} ${extra} })()`);
  if (shot) {
    // The timelines near the view drawn (each on the frame after it comes in), then two frames.
    await evaluate(`(async function () {
      ${FRAME}
      for (var i = 0; i < 20; ++i) await frame();
      await new Promise(function (r) { setTimeout(r, 300); });
      await frame(); await frame();
    })()`);
    const {data} = await run('Page.captureScreenshot', {format: 'png'});
    fs.writeFileSync(shot, Buffer.from(data, 'base64'));
  }
  process.stdout.write(JSON.stringify(result) + '\n');
}

main().then(() => 0, (e) => { process.stderr.write(String(e.stack || e) + '\n'); return 1; }).then((status) => {
  browser.kill();
  browser.on('exit', () => {
    // The browser's helpers may still be writing into the profile for a moment.
    try { fs.rmSync(profileDir, {recursive: true, force: true, maxRetries: 10, retryDelay: 200}); } catch (e) {}
    process.exit(status);
  });
});
