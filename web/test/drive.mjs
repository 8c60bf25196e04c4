// Drives the web page in one browser engine and writes what it saw as JSON
// (OUT_DIR/report.json) and screenshots (OUT_DIR/*.png). It serves nothing
// itself and judges nothing: check_web.py does both.
//
//   node drive.mjs ENGINE TASK OUT_DIR URL... [options]
//
// ENGINE  chromium, firefox (both through puppeteer-core), webkit
//         (WebKitWebDriver and MiniBrowser under a private Xvfb, over
//         WebDriver's HTTP protocol), or phone (Chromium emulating a
//         portrait phone: 390 x 844 CSS pixels, touch, device pixel ratio 3)
// TASK    run      open the page, click (or tap) Play, wait for the end
//                  --escape-after S   hold Escape for 200 ms S seconds in
//                  --throttle N       slow the CPU N times (phone, chromium)
//                  --screenshots      before Play, 2.5 s in, mid-run, after
//                  --phone-checks     the frame's place, its pixels against
//                                     the canvas, a double tap (phone)
//         virtual  open the virtual-clock test page, wait for its end
//         look     open each URL in turn and note what the page says
//         first    (chromium, phone) open the page under network emulation,
//                  tap Play the moment it can be tapped, and note when the
//                  bar, the bytes, the start and the first frame came
//                  --network NAME     one of puppeteer's presets ("Slow 4G",
//                                     "Fast 3G", "Slow 3G", "Fast 4G"), or
//                                     KBPS/LATENCY_MS (kilobits a second)
//                  --to-end           wait for the run's end too
//                  --all-in           wait until every response is in
//                  --half-shot FILE   a screenshot when half the bytes are in
//                  --no-tap           no tap: stop at the half-way screenshot
//                  --wait-shot FILE   a screenshot while the run waits to start
//         offline  (chromium) open the page, wait for its offline copy, ask
//                  the test server for a new build and wait for the new
//                  copy, stop the server, open the page again and play it
//                  three times: to the end, stopped with Escape, to the end
//         states   (phone) tap Play and stop the run with the stop control;
//                  play again and hide the tab; play again, leave the page
//                  and go Back (the wake lock is faked to log its calls)
//
// Exit status: 0 when the page was driven to its end (whatever it showed),
// 1 when it could not be, 3 when WebKit's web process crashed (the caller
// may try again).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import net from 'node:net';
import { spawn } from 'node:child_process';

const args = process.argv.slice(2);
const [engineName, task, outDir] = args;
const VALUED = ['--escape-after', '--throttle', '--timeout', '--network', '--half-shot', '--wait-shot'];
const urls = [];
for (let i = 3; i < args.length; i++) {
  if (VALUED.includes(args[i])) i++;
  else if (!args[i].startsWith('--')) urls.push(args[i]);
}
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
}
function textOption(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
}
const flag = (name) => args.includes(name);
if (!engineName || !task || !outDir || urls.length === 0) {
  console.error('usage: node drive.mjs chromium|firefox|webkit|phone run|virtual|look OUT_DIR URL... [options]');
  process.exit(2);
}
const timeoutMs = option('--timeout', 150) * 1000;
fs.mkdirSync(outDir, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class WebProcessCrash extends Error {}

// WebKitWebDriver's words when the page's web process is gone: the session
// goes with it.
const CRASHED = /invalid session id|no such window|web process/i;

// An error while the page is being watched: on WebKit a lost session is the
// web process's crash; anything else is the page's own failure.
function classify(engine, e, what) {
  if (e instanceof WebProcessCrash) return e;
  if (engine.name === 'webkit' && CRASHED.test(e.message)) return new WebProcessCrash(what + ': ' + e.message);
  return e;
}

// ---- engines: launch, goto, evaluate, click, tap, key, screenshot, close ----

async function puppeteerEngine(kind) {
  const { default: puppeteer } = await import('puppeteer-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lumova-' + kind + '-'));
  const firefox = kind === 'firefox';
  const phone = kind === 'phone';
  const browser = await puppeteer.launch(firefox ? {
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/lib/firefox-esr/firefox-esr',
    headless: true,
    userDataDir: profile,
    args: ['--width=1024', '--height=768'],
  } : {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--window-size=1024,768',
    ],
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push('page error: ' + String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push('console: ' + m.text() + (m.location().url ? ' (' + m.location().url + ')' : ''));
  });
  if (phone) {
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  } else {
    await page.setViewport({ width: 1024, height: 768 });
  }
  let cdp = null;
  const session = async () => {
    if (cdp === null) cdp = await page.createCDPSession();
    return cdp;
  };
  let other = null;
  return {
    name: kind,
    version: await browser.version(),
    errors,
    goto: (url) => page.goto(url, { waitUntil: 'load' }),
    evaluate: (expression) => page.evaluate(expression),
    click: (selector) => page.click(selector),
    async tap(selector) {
      const box = await (await page.$(selector)).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    },
    key: (down) => (down ? page.keyboard.down('Escape') : page.keyboard.up('Escape')),
    screenshot: (file, clip) => page.screenshot({ path: file, clip: clip }),
    async throttle(rate) {
      await (await session()).send('Emulation.setCPUThrottlingRate', { rate: rate });
    },
    // The network as DevTools emulates it, the cache off; the bytes each
    // response took on the wire (headers included) are counted.
    async network(conditions, wire) {
      const c = await session();
      // And when the page's request went out and the archive's first byte
      // came, on the network's own clock. The page's workers fetch too (the
      // archive comes through one): their sessions are counted alike, from
      // before their first line runs.
      const urls = new Map();
      const count = (s) => {
        s.on('Network.requestWillBeSent', (e) => {
          if (!urls.has(e.requestId)) wire.pending += 1;
          urls.set(e.requestId, e.request.url);
          if (e.type === 'Document' && wire.pageAt === null) wire.pageAt = e.timestamp;
        });
        s.on('Network.dataReceived', (e) => {
          wire.received += e.encodedDataLength;
          if (wire.mediaAt === null && /lumova(\.[0-9a-f]{10})?\.data$/.test(urls.get(e.requestId) || '')) wire.mediaAt = e.timestamp;
        });
        s.on('Network.loadingFinished', (e) => {
          wire.bytes += e.encodedDataLength;
          wire.responses += 1;
          wire.pending -= 1;
        });
        s.on('Network.loadingFailed', () => { wire.pending -= 1; });
      };
      count(c);
      page.on('workercreated', (worker) => {
        count(worker.client);
        // Sent at once: the worker waits for its session's commands until
        // puppeteer lets it start.
        worker.client.send('Network.enable').catch(() => {});
        worker.client.send('Network.setCacheDisabled', { cacheDisabled: true }).catch(() => {});
      });
      await c.send('Network.enable');
      await c.send('Network.setCacheDisabled', { cacheDisabled: true });
      await c.send('Network.emulateNetworkConditions', {
        offline: false, latency: conditions.latency, downloadThroughput: conditions.download,
        uploadThroughput: conditions.upload,
      });
    },
    startGoto: (url) => page.goto(url, { waitUntil: 'domcontentloaded', timeout: 60000 }),
    onNewDocument: (script) => page.evaluateOnNewDocument(script),
    goBack: () => page.goBack({ waitUntil: 'load' }),
    // Another tab in front of the page's, which the page sees as hidden.
    async hideTab() {
      other = await browser.newPage();
      await other.bringToFront();
    },
    async showTab() {
      await page.bringToFront();
      await other.close();
      other = null;
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const port = server.address().port;
      server.close(() => resolve(port));
    });
  });
}

// WebKitGTK: an Xvfb of its own (it picks a free display and says which on
// a pipe), WebKitWebDriver on a free port, and WebDriver's commands as HTTP.
async function webkitEngine() {
  const children = [];
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  children.push(xvfb);
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('exit', () => reject(new Error('Xvfb did not start')));
    setTimeout(() => reject(new Error('Xvfb did not say its display')), 10000);
  });
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', ['--port=' + port], {
    stdio: 'ignore', env: { ...process.env, DISPLAY: ':' + display },
  });
  children.push(driver);
  const base = 'http://127.0.0.1:' + port;
  async function call(method, where, body) {
    const response = await fetch(base + where, {
      method: method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) {
      const v = json.value || {};
      throw new Error('WebDriver ' + method + ' ' + where + ': ' + v.error + ': ' + v.message);
    }
    return json.value;
  }
  let session = null;
  for (let i = 0; i < 50 && session === null; i++) {
    try {
      session = await call('POST', '/session', {
        capabilities: {
          alwaysMatch: {
            browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': {
              binary: process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
              args: ['--automation'],
            },
          },
        },
      });
    } catch (e) {
      if (!/fetch failed|ECONNREFUSED/.test(String(e) + String(e.cause))) throw e;
      await sleep(100);
    }
  }
  if (session === null) throw new Error('WebKitWebDriver did not answer');
  const s = '/session/' + session.sessionId;
  await call('POST', s + '/window/rect', { width: 1024, height: 768 });
  const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
  const key = (type) => call('POST', s + '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: type, value: '\uE00C' }] }],
  });
  return {
    name: 'webkit',
    version: 'WebKitGTK ' + session.capabilities.browserVersion,
    errors: [],
    goto: (url) => call('POST', s + '/url', { url: url }),
    evaluate: (expression) => call('POST', s + '/execute/sync', { script: 'return (' + expression + ');', args: [] }),
    async click(selector) {
      const element = await call('POST', s + '/element', { using: 'css selector', value: selector });
      await call('POST', s + '/element/' + element[ELEMENT] + '/click', {});
    },
    key: (down) => key(down ? 'keyDown' : 'keyUp'),
    async screenshot(file) {
      fs.writeFileSync(file, Buffer.from(await call('GET', s + '/screenshot'), 'base64'));
    },
    async close() {
      try {
        await call('DELETE', s);
      } finally {
        for (const child of children.reverse()) child.kill();
      }
    },
  };
}

// ---- what the page shows, read from its elements as a viewer sees them ----

const SHOWN = `(() => {
  const $ = (id) => document.getElementById(id);
  const visible = (e) => !!e && !e.hidden && getComputedStyle(e).display !== 'none';
  return {
    state: document.body.dataset.state || 'loading',
    status: $('status').textContent,
    note: visible($('note')) ? $('note').textContent : '',
    hint: [...document.querySelectorAll('.hint, .hint span')].filter((e) => visible(e) && !e.children.length)
      .map((e) => e.textContent.replace(/\\s+/g, ' ').trim()).join(' '),
    stop: visible($('stop')),
    warning: [...document.querySelectorAll('.warning')].filter(visible).map((e) => e.textContent).join(' '),
    about: [...document.querySelectorAll('.about')].map((e) => e.textContent.replace(/\\s+/g, ' ')).join(' '),
    icon: (document.querySelector('link[rel=icon]') || {}).href || '',
    overlay: visible($('overlay')),
    playable: visible($('start')) && !$('start').disabled,
    soundLine: visible($('sound-line')) ? $('sound-line').textContent : '',
  };
})()`;

async function waitFor(engine, expression, ms, what, between) {
  const until = Date.now() + ms;
  for (;;) {
    let value;
    try {
      value = await engine.evaluate(expression);
    } catch (e) {
      throw classify(engine, e, 'the page stopped answering while ' + what);
    }
    if (value) return value;
    if (Date.now() > until) throw new Error('timed out while ' + what);
    if (between) await between();
    await sleep(between ? 100 : 200);
  }
}

// A page whose probe is gone was reloaded under the driver: on WebKit, its
// web process crashed and was replaced.
async function probeAlive(engine) {
  return engine.evaluate('typeof window.probe === "object" && window.probe !== null');
}

// Polls the page's state until over(state), within the timeout from started;
// a page that has lost its probe, or a session that is gone, is a crash.
async function watchRun(engine, expression, over, started) {
  for (;;) {
    let state;
    try {
      if (!(await probeAlive(engine))) throw new WebProcessCrash('the page was reloaded under the test');
      state = await engine.evaluate(expression);
    } catch (e) {
      throw classify(engine, e, 'the page stopped answering during the run');
    }
    if (over(state)) return state;
    if (Date.now() > started + timeoutMs) throw new Error('the run did not end within ' + timeoutMs / 1000 + ' s');
    await sleep(250);
  }
}

// The probe's records, by name, into the report; the engine's own errors
// join the page's.
async function collect(engine, report, fields) {
  const picked = fields.map((f) => f + ': p.' + f).join(', ');
  Object.assign(report, await engine.evaluate(`(() => { const p = window.probe; return { ${picked} }; })()`));
  report.errors = report.errors.concat(engine.errors);
  return report;
}

// ---- the tasks ----

async function run(engine, url) {
  const report = { engine: engine.name, version: engine.version };
  await engine.goto(url);
  await waitFor(engine, `document.body.dataset.state && document.body.dataset.state !== 'loading'`, 60000, 'loading');
  report.before = await engine.evaluate(SHOWN);
  if (flag('--screenshots')) await engine.screenshot(path.join(outDir, 'before.png'));
  const rate = option('--throttle', 1);
  if (rate > 1) await engine.throttle(rate);
  if (engine.tap) await engine.tap('#start');
  else await engine.click('#start');
  const started = Date.now();
  report.shownAtStart = await engine.evaluate(SHOWN);
  if (flag('--phone-checks')) {
    // In the intro, where pixels only ever turn black: every colour of the
    // screenshot must be one of the canvas's just before it.
    await waitFor(engine, `window.probe.flips.length >= 20`, timeoutMs, 'waiting for the intro');
    report.canvasBox = await engine.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height, viewWidth: innerWidth, viewHeight: innerHeight,
               rendering: getComputedStyle(document.getElementById('screen')).imageRendering }; })()`);
    report.canvasColours = await engine.evaluate(`(() => { const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; const seen = new Set();
      for (let i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      return [...seen]; })()`);
    report.linesAtShot = await engine.evaluate('window.probe.lines.length');
    const b = report.canvasBox;
    await engine.screenshot(path.join(outDir, 'intro.png'), { x: b.x, y: b.y, width: b.width, height: b.height });
  }
  // The sound output has had its 1.5 s to start: what the page says now.
  await sleep(Math.max(0, started + 2500 - Date.now()));
  report.shownEarly = await engine.evaluate(SHOWN);
  if (flag('--screenshots')) await engine.screenshot(path.join(outDir, 'early.png'));
  if (flag('--screenshots')) {
    await waitFor(engine, `window.probe.lines.length >= 5`, timeoutMs, 'waiting for scene 4');
    // Scene 3 hands over on a black screen, which scene 4 fills from its
    // first pass; half a second in, the display has long shown it.
    await sleep(500);
    await engine.screenshot(path.join(outDir, 'playing.png'));
  }
  if (flag('--phone-checks')) {
    await engine.tap('#screen');
    await sleep(120);
    await engine.tap('#screen');
    await sleep(600);
    // Headless Chromium's touch emulation does not zoom on a double tap even
    // where a page allows it; what keeps a phone from zooming is asked too:
    // the page laid out at the device's width, and taps on the frame meant
    // for the page alone.
    report.doubleTap = await engine.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
      const under = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      return { scale: window.visualViewport ? visualViewport.scale : 1, element: under ? under.id : '',
               touchAction: under ? getComputedStyle(under).touchAction : '',
               viewport: (document.querySelector('meta[name=viewport]') || {}).content || '' }; })()`);
  }
  const escapeAfter = option('--escape-after', null);
  if (escapeAfter !== null) {
    await sleep(Math.max(0, started + escapeAfter * 1000 - Date.now()));
    await engine.key(true);
    await sleep(200);
    await engine.key(false);
  }
  await watchRun(engine, 'document.body.dataset.state', (state) => state !== 'playing' && state !== 'waiting', started);
  report.seconds = (Date.now() - started) / 1000;
  if (rate > 1) await engine.throttle(1);
  report.after = await engine.evaluate(SHOWN);
  if (flag('--screenshots')) await engine.screenshot(path.join(outDir, 'after.png'));
  return collect(engine, report, ['lines', 'flips', 'sound', 'started', 'soundState', 'errors', 'runs']);
}

async function virtual(engine, url) {
  const report = { engine: engine.name, version: engine.version };
  const started = Date.now();
  await engine.goto(url);
  await watchRun(engine, 'window.probe.state', (state) => state === 'ended' || state === 'failed', started);
  report.seconds = (Date.now() - started) / 1000;
  return collect(engine, report, ['state', 'exitStatus', 'lines', 'sound', 'hashes', 'errors']);
}

// DevTools' network presets as puppeteer holds them, or KBPS/LATENCY_MS.
async function networkConditions(name) {
  const custom = /^([0-9.]+)\/([0-9.]+)$/.exec(name);
  if (custom) {
    const bytes = Number(custom[1]) * 1000 / 8;
    return { download: bytes, upload: bytes, latency: Number(custom[2]) };
  }
  const { PredefinedNetworkConditions } = await import('puppeteer-core');
  const preset = PredefinedNetworkConditions[name];
  if (!preset) throw new Error('no network preset ' + name);
  return preset;
}

// Under network emulation: open the page, tap Play as soon as it can be
// tapped, and note from the page's own clock (0: the navigation's start)
// when each thing came.
async function first(engine, url) {
  const report = { engine: engine.name, version: engine.version, network: textOption('--network', null) };
  const wire = { bytes: 0, responses: 0, pageAt: null, mediaAt: null, received: 0, pending: 0 };
  if (report.network !== null) {
    if (!engine.network) throw new Error(engine.name + ' cannot emulate a network here');
    report.conditions = await networkConditions(report.network);
    await engine.network(report.conditions, wire);
  }
  const started = Date.now();
  await (engine.startGoto || engine.goto)(url);
  await waitFor(engine, `(() => { const b = document.getElementById('start');
    return !!b && !b.disabled && !b.hidden && typeof window.probe === 'object'; })()`, 60000, 'waiting for Play');
  if (flag('--no-tap')) {
    // Only the page as it loads: half the bytes, then stop.
    await waitFor(engine, `(() => { const q = window.probe.progress; const l = q[q.length - 1];
      return !!l && l[2] > 0 && l[1] >= l[2] / 2; })()`, timeoutMs, 'waiting for half the bytes');
    report.halfShot = await engine.evaluate(SHOWN);
    report.halfText = await engine.evaluate(`document.getElementById('progress-text').textContent`);
    await engine.screenshot(textOption('--half-shot', path.join(outDir, 'half.png')));
    return report;
  }
  if (engine.tap) await engine.tap('#start');
  else await engine.click('#start');
  report.tapAt = await engine.evaluate('performance.now()');
  report.shownAtTap = await engine.evaluate(SHOWN);
  report.progressTextAtTap = await engine.evaluate(`(document.getElementById('progress-text') || {}).textContent || ''`);
  const halfShot = textOption('--half-shot', null);
  if (halfShot !== null) {
    await waitFor(engine, `(() => { const q = window.probe.progress; const l = q[q.length - 1];
      return !!l && l[2] > 0 && l[1] >= l[2] / 2; })()`, timeoutMs, 'waiting for half the bytes');
    report.halfShot = await engine.evaluate(SHOWN);
    await engine.screenshot(halfShot);
  }
  // While the run waits to start, what the page says, every half second.
  report.whileWaiting = [];
  await waitFor(engine, `(() => { const s = document.body.dataset.state;
    return window.probe.flips.length > 0 || s === 'ended' || s === 'failed'; })()`, timeoutMs,
  'waiting for the first frame', async () => {
    const s = await engine.evaluate(`(() => ({ at: performance.now(), state: document.body.dataset.state,
      status: document.getElementById('status').textContent,
      text: (document.getElementById('progress-text') || {}).textContent || '',
      bar: (() => { const b = document.getElementById('progress'); return !!b && b.getClientRects().length > 0; })() }))()`);
    if (s.state === 'waiting') report.whileWaiting.push(s);
    const waitShot = textOption('--wait-shot', null);
    if (waitShot !== null && s.state === 'waiting' && /about [2-9]/.test(s.text) && !report.waitShot) {
      report.waitShot = s;
      await engine.screenshot(waitShot);
    }
  });
  report.wireByFirstFrame = wire.received;
  if (flag('--all-in')) {
    // Every response finished: all the bytes the page takes.
    const until = Date.now() + timeoutMs;
    while ((wire.pending > 0 || wire.responses === 0) && Date.now() < until) await sleep(200);
  }
  if (flag('--to-end')) {
    await watchRun(engine, 'document.body.dataset.state', (state) => state !== 'playing' && state !== 'waiting',
      started);
  }
  report.seconds = (Date.now() - started) / 1000;
  report.after = await engine.evaluate(SHOWN);
  report.paints = await engine.evaluate(`performance.getEntriesByType('paint').map((e) => [e.name, e.startTime])`);
  report.resources = await engine.evaluate(`performance.getEntriesByType('resource').map((e) =>
    [e.name.split('/').pop(), e.startTime, e.responseStart, e.responseEnd, e.transferSize])`);
  await sleep(200);
  report.wireBytes = wire.bytes;
  report.wireResponses = wire.responses;
  report.mediaFirstByteMs = wire.pageAt !== null && wire.mediaAt !== null ? (wire.mediaAt - wire.pageAt) * 1000 : null;
  return collect(engine, report, ['lines', 'flips', 'sound', 'errors', 'progress', 'startAt', 'mediaWaits',
    'musicLate', 'musicWholeAt', 'firstMediaByte', 'soundState']);
}

async function look(engine, pages) {
  const report = { engine: engine.name, version: engine.version, pages: {} };
  for (const url of pages) {
    await engine.goto(url);
    report.pages[url] = await waitFor(engine,
      `(() => { const s = ${SHOWN}; return s.state !== 'loading' ? s : null; })()`, 60000, 'loading ' + url);
    const name = url.replace(/^.*[?]hide=/, 'without-').replace(/^file:.*/, 'from-a-file').replace(/^http.*/, 'served');
    await engine.screenshot(path.join(outDir, name + '.png'));
  }
  report.errors = engine.errors;
  return report;
}

// The page's own state, without the probe: the offline copy is of the site
// as it is built.
const STATE = `(document.body.dataset.state || 'loading')`;

// The service worker's version and list of files, read from the server.
const WORKER = `fetch('service-worker.js', { cache: 'no-store' }).then((r) => r.text()).then((text) => ({
  version: JSON.parse(/^const VERSION = (.*);$/m.exec(text)[1]),
  files: JSON.parse(/^const FILES = (.*);$/m.exec(text)[1]).length,
}))`;

// The page's copy, once it is that version's alone and holds every file.
// It only looks: a page that keeps asking through the old worker can keep
// the new one from taking over.
const copyOf = (worker) => `(async () => {
  if (!navigator.serviceWorker.controller) return null;
  const names = await caches.keys();
  if (names.length !== 1 || names[0] !== 'lumova-' + ${JSON.stringify(worker.version)}) return null;
  const kept = (await (await caches.open(names[0])).keys()).length;
  return kept === ${worker.files} ? { caches: names, kept: kept, version: ${JSON.stringify(worker.version)} } : null;
})()`;

// What there is of service workers and copies, when one does not come.
const WORKERS = `(async () => {
  const r = await navigator.serviceWorker.getRegistration();
  const w = (x) => x ? x.scriptURL + ' ' + x.state : null;
  const worker = await (await fetch('service-worker.js', { cache: 'no-store' })).text();
  return { caches: await caches.keys(), controller: w(navigator.serviceWorker.controller),
           installing: r && w(r.installing), waiting: r && w(r.waiting), active: r && w(r.active),
           version: /^const VERSION = (.*);$/m.exec(worker)[1] };
})()`;

// Plays once from the ready page; Escape after escapeAfter seconds if given.
async function playOnce(engine, escapeAfter, shot) {
  const before = await engine.evaluate(SHOWN);
  await engine.click('#start');
  const started = Date.now();
  let during = null;
  if (shot) {
    // In scene 4, the full-screen rotozoomer.
    await sleep(14500);
    during = await engine.evaluate(SHOWN);
    await engine.screenshot(path.join(outDir, shot));
  }
  if (escapeAfter !== null) {
    await sleep(Math.max(0, started + escapeAfter * 1000 - Date.now()));
    await engine.key(true);
    await sleep(200);
    await engine.key(false);
  }
  await waitFor(engine, `${STATE} !== 'playing'`, timeoutMs, 'waiting for the run to end');
  return { before: before, during: during, seconds: (Date.now() - started) / 1000, after: await engine.evaluate(SHOWN) };
}

async function offline(engine, url) {
  const report = { engine: engine.name, version: engine.version, runs: [] };
  await engine.goto(url);
  await waitFor(engine, `${STATE} === 'ready'`, 60000, 'loading');
  const first = await engine.evaluate(WORKER);
  report.firstCopy = await waitFor(engine, copyOf(first), 60000, 'waiting for the offline copy');
  // A new build: the worker's new version replaces the old copy.
  report.newBuild = await engine.evaluate(`fetch('probe/control/new-build').then((r) => r.text())`);
  await engine.goto(url);
  await waitFor(engine, `${STATE} === 'ready'`, 60000, 'loading the new build');
  // The browser looks for a new worker on each visit, but may put it off
  // for a while: it is asked to look now.
  await engine.evaluate(`navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)`);
  try {
    report.secondCopy = await waitFor(engine, copyOf({ version: report.newBuild, files: first.files }), 60000,
      'waiting for the new build\'s copy');
  } catch (e) {
    throw new Error(e.message + ': ' + JSON.stringify(await engine.evaluate(WORKERS)));
  }
  // No network from here on: the server is gone.
  await engine.evaluate(`fetch('probe/control/offline').then((r) => r.text())`);
  await engine.goto(url);
  await waitFor(engine, `${STATE} === 'ready'`, 60000, 'loading with no network');
  report.controlled = await engine.evaluate('!!navigator.serviceWorker.controller');
  await engine.screenshot(path.join(outDir, 'offline-ready.png'));
  report.runs.push(await playOnce(engine, null, 'offline-playing.png'));
  await engine.screenshot(path.join(outDir, 'offline-end.png'));
  report.runs.push(await playOnce(engine, 4, null));
  report.runs.push(await playOnce(engine, null, null));
  report.errors = engine.errors;
  return report;
}

// A fake Screen Wake Lock that logs its calls; and each pageshow, with
// whether the page came back from the back/forward cache.
const WATCH = `(() => {
  window.__wake = [];
  window.__shows = [];
  window.addEventListener('pageshow', (e) => window.__shows.push(e.persisted));
  Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => ({
    request: async (type) => {
      window.__wake.push('request ' + type);
      const lock = new EventTarget();
      lock.type = type;
      lock.released = false;
      lock.release = async () => {
        if (!lock.released) window.__wake.push('release');
        lock.released = true;
      };
      return lock;
    },
  }) });
})()`;

async function tapPlayAndWait(engine) {
  await engine.tap('#start');
  await waitFor(engine, `window.probe.flips.length >= 10`, timeoutMs, 'waiting for the run to show');
  return Date.now();
}

async function states(engine, url) {
  const report = { engine: engine.name, version: engine.version };
  await engine.onNewDocument(WATCH);
  await engine.goto(url);
  await waitFor(engine, `${STATE} === 'ready'`, 60000, 'loading');
  report.ready = await engine.evaluate(SHOWN);

  // The stop control.
  await tapPlayAndWait(engine);
  report.playing = await engine.evaluate(SHOWN);
  report.wakeWhilePlaying = await engine.evaluate('window.__wake.slice()');
  report.stopBox = await engine.evaluate(`(() => { const b = document.getElementById('stop');
    const r = b.getBoundingClientRect(); const s = getComputedStyle(b);
    const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    return { x: r.x, y: r.y, width: r.width, height: r.height, viewWidth: innerWidth, viewHeight: innerHeight,
             opacity: s.opacity, visibility: s.visibility, onTop: !!top && b.contains(top),
             label: b.getAttribute('aria-label') || b.textContent }; })()`);
  await engine.screenshot(path.join(outDir, 'stop-control.png'));
  const tapped = Date.now();
  await engine.tap('#stop');
  await waitFor(engine, `${STATE} !== 'playing'`, 20000, 'waiting for the stop control to stop the run');
  report.stopped = { seconds: (Date.now() - tapped) / 1000, shown: await engine.evaluate(SHOWN),
                     lines: await engine.evaluate('window.probe.lines.map((l) => l[2])'),
                     wake: await engine.evaluate('window.__wake.slice()') };
  await engine.screenshot(path.join(outDir, 'stopped.png'));

  // A hidden tab.
  await tapPlayAndWait(engine);
  await engine.hideTab();
  const hidden = Date.now();
  await sleep(1500);
  await engine.showTab();
  // A run that goes on ends by itself after 31.5 s; the check says so.
  await waitFor(engine, `${STATE} !== 'playing'`, 45000, 'waiting for the hidden tab\'s run to end');
  report.hidden = { seconds: (Date.now() - hidden) / 1000, shown: await engine.evaluate(SHOWN),
                    lines: await engine.evaluate('window.probe.lines.map((l) => l[2])') };

  // Leaving the page mid-run, and coming Back.
  await tapPlayAndWait(engine);
  await engine.goto('about:blank');
  await engine.goBack();
  await waitFor(engine, `${STATE} !== 'playing'`, 20000, 'waiting for the page to settle after Back');
  report.back = { shown: await engine.evaluate(SHOWN), shows: await engine.evaluate('window.__shows.slice()') };
  report.errors = engine.errors;
  return report;
}

// ---- main ----

let engine = null;
let status = 0;
try {
  engine = engineName === 'webkit' ? await webkitEngine() : await puppeteerEngine(engineName);
  let report;
  if (task === 'run') report = await run(engine, urls[0]);
  else if (task === 'virtual') report = await virtual(engine, urls[0]);
  else if (task === 'look') report = await look(engine, urls);
  else if (task === 'first') report = await first(engine, urls[0]);
  else if (task === 'offline') report = await offline(engine, urls[0]);
  else if (task === 'states') report = await states(engine, urls[0]);
  else throw new Error('no task ' + task);
  fs.writeFileSync(path.join(outDir, 'report.json'), JSON.stringify(report));
  console.log(`drive: ${engine.version}: ${task} done in ${(report.seconds || 0).toFixed(1)} s`);
} catch (error) {
  const e = engine !== null ? classify(engine, error, task) : error;
  const crashed = e instanceof WebProcessCrash && engineName === 'webkit';
  console.error(`drive: ${engineName}: ${crashed ? 'WebKit\'s web process crashed: ' : ''}${e.message || e}`);
  status = crashed ? 3 : 1;
} finally {
  if (engine !== null) await engine.close().catch(() => {});
}
process.exit(status);
