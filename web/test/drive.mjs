// Drives the web build in headless Chromium: serves nothing itself; opens
// the page at the address given, clicks Play, waits for the end and writes
// what the page reported as JSON (and the kept frames as raw RGBA files).
//
//   node drive.mjs URL OUT_DIR [--screenshots] [--timeout SECONDS] [--escape-after SECONDS]
//
// --escape-after holds Escape down for 200 ms that many seconds after the
// click. --hide NAME removes a browser feature (WebAssembly,
// AudioWorkletNode) before the page loads, to see what the page says then;
// the page is then only loaded, and its message reported.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, outDir, ...rest] = process.argv.slice(2);
if (!url || !outDir) {
  console.error('usage: node drive.mjs URL OUT_DIR [--screenshots] [--timeout SECONDS]');
  process.exit(2);
}
const screenshots = rest.includes('--screenshots');
const timeoutIndex = rest.indexOf('--timeout');
const timeoutMs = (timeoutIndex >= 0 ? Number(rest[timeoutIndex + 1]) : 120) * 1000;
const escapeIndex = rest.indexOf('--escape-after');
const escapeAfter = escapeIndex >= 0 ? Number(rest[escapeIndex + 1]) : null;
const hideIndex = rest.indexOf('--hide');
const hidden = hideIndex >= 0 ? rest[hideIndex + 1] : null;
fs.mkdirSync(outDir, { recursive: true });

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lumova-chromium-'));
const browser = await puppeteer.launch({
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

let status = 0;
const consoleLines = [];
const pageErrors = [];
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  page.on('console', (m) => consoleLines.push([m.type(), m.text()]));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  if (hidden !== null) await page.evaluateOnNewDocument((name) => { delete window[name]; }, hidden);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.lumova && window.lumova.state !== 'loading', { timeout: 60000 });
  if (hidden !== null) {
    const shown = await page.evaluate(() => ({
      state: window.lumova.state,
      status: document.getElementById('status').textContent,
      note: document.getElementById('note').hidden ? '' : document.getElementById('note').textContent,
      playable: !document.getElementById('start').disabled,
    }));
    await page.screenshot({ path: path.join(outDir, 'without-' + hidden + '.png') });
    fs.writeFileSync(path.join(outDir, 'report.json'), JSON.stringify(shown, null, 1));
    console.log('drive: without ' + hidden + ': ' + JSON.stringify(shown));
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(0);
  }
  if (screenshots) await page.screenshot({ path: path.join(outDir, 'before.png') });
  await page.click('#start');
  const started = Date.now();
  if (screenshots) {
    await page.waitForFunction(() => window.lumova.stdout.length >= 5, { timeout: timeoutMs, polling: 100 });
    await page.screenshot({ path: path.join(outDir, 'playing.png') });
  }
  if (escapeAfter !== null) {
    await new Promise((resolve) => setTimeout(resolve, escapeAfter * 1000));
    await page.keyboard.down('Escape');
    await new Promise((resolve) => setTimeout(resolve, 200));
    await page.keyboard.up('Escape');
  }
  await page.waitForFunction(() => ['ended', 'failed', 'unsupported'].includes(window.lumova.state),
    { timeout: timeoutMs, polling: 250 });
  const seconds = (Date.now() - started) / 1000;
  if (screenshots) await page.screenshot({ path: path.join(outDir, 'after.png') });
  const report = await page.evaluate(() => {
    const r = window.lumova;
    return {
      state: r.state, exitStatus: r.exitStatus, stdout: r.stdout, stderr: r.stderr, sound: r.sound,
      started: r.started, flips: r.flips, errors: r.errors, audio: r.audio, frameItems: Object.keys(r.frames),
    };
  });
  for (const item of report.frameItems) {
    const b64 = await page.evaluate((k) => window.lumova.frames[k], item);
    fs.writeFileSync(path.join(outDir, 'frame_' + item + '.rgba'), Buffer.from(b64, 'base64'));
  }
  report.console = consoleLines;
  report.pageErrors = pageErrors;
  report.seconds = seconds;
  fs.writeFileSync(path.join(outDir, 'report.json'), JSON.stringify(report, null, 1));
  console.log(`drive: ${report.state} after ${seconds.toFixed(1)} s, ${report.flips.length} flips, ` +
    `${report.stdout.length} output lines, ${pageErrors.length + report.errors.length} page errors`);
} catch (e) {
  console.error('drive: ' + e);
  fs.writeFileSync(path.join(outDir, 'console.json'), JSON.stringify({ consoleLines, pageErrors }, null, 1));
  status = 1;
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
