// The browser build's test: Debian's chromium, headless, driven over the DevTools protocol with
// playwright-core, in a phone's viewport (390 x 844, device scale 3, mobile, touch), through
// touch events only. usage: node browser_test.mjs URL SHOTS_DIR
// Prints one line per check and "N passed, N failed" at the end; exits 1 on any failure.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const [base, shots] = process.argv.slice(2);
fs.mkdirSync(shots, { recursive: true });
let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  return ok;
}

function findChromium() {
  if (process.env.STAMPEDO_CHROMIUM) return process.env.STAMPEDO_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh web installs it; STAMPEDO_CHROMIUM names another)');
}

const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
});
const context = await browser.newContext({
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
});
// A phone with 1 GB: the graphics-quality rule reads navigator.deviceMemory and picks the cheapest
// level (which software drawing at 1170 x 2532 pixels also needs to keep its frames short).
await context.addInitScript(() => Object.defineProperty(Navigator.prototype, 'deviceMemory', { get: () => 1 }));
const problems = [];
context.on('page', watch);
function watch(page) {
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console error: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url() + ' ' + (r.failure()?.errorText ?? '')));
  page.on('response', (r) => { if (r.status() >= 400) problems.push('request answered ' + r.status() + ': ' + r.url()); });
}
const page = await context.newPage();
const cdp = await context.newCDPSession(page);

const report = async () => { const t = await page.evaluate(() => window.stampedo?.report() ?? ''); return t ? JSON.parse(t) : null; };
async function until(what, test, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  let last = null;
  while (Date.now() < end) {
    try { last = await report(); if (last && test(last)) return last; } catch { /* page loading */ }
    await page.waitForTimeout(100);
  }
  check(false, what, 'not within ' + seconds + ' s; last report: ' + JSON.stringify(last)?.slice(0, 400));
  return null;
}
const label = (r, text) => (r.labels || []).some((l) => l.text === text);
let shot = 0;
async function screenshot(name) {
  const file = path.join(shots, `${String(++shot).padStart(2, '0')}_${name}.png`);
  await page.screenshot({ path: file });
  return file;
}
// Distinct colours in the drawn canvas, sampled: a blank or single-colour frame has one or two.
const colours = () => page.evaluate(() => {
  const c = document.getElementById('canvas');
  const probe = document.createElement('canvas');
  probe.width = 97; probe.height = 211;
  const g = probe.getContext('2d');
  g.drawImage(c, 0, 0, probe.width, probe.height);
  const d = g.getImageData(0, 0, probe.width, probe.height).data;
  const seen = new Set();
  for (let i = 0; i < d.length; i += 4) seen.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
  return seen.size;
});
// Touch, as a finger does it: start, moves, end, through the DevTools protocol's touch events.
const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
async function tap(x, y) {
  await touch('touchStart', [{ x, y, id: 1 }]);
  await page.waitForTimeout(80);
  await touch('touchEnd', []);
  await page.waitForTimeout(80);
}
async function tapWidget(name) {
  const at = await page.evaluate((n) => window.stampedo.locate(n), name);
  if (!check(at !== null, `the widget ${name} is shown`)) return false;
  await tap(at.x, at.y);
  return true;
}
async function drag(x, y, dx, steps = 20) {
  await touch('touchStart', [{ x, y, id: 2 }]);
  for (let i = 1; i <= steps; i++) {
    await page.waitForTimeout(30);
    await touch('touchMove', [{ x: x + (dx * i) / steps, y, id: 2 }]);
  }
  await page.waitForTimeout(150);
  await touch('touchEnd', []);
}

// The boot scene lasts a few frames: the page itself reads the bar on every frame until the lobby
// shows, where polling from here would miss it.
await page.addInitScript(() => {
  const bar = window.stampedoBootBar = { values: [], lobby: false };
  const watch = () => {
    try {
      const text = window.stampedo?.report?.();
      if (text) {
        const r = JSON.parse(text);
        if (typeof r.loading === 'number' && r.loading !== bar.values[bar.values.length - 1]) bar.values.push(r.loading);
        if (r.panels?.lobby?.shown) { bar.lobby = true; return; }
      }
    } catch { /* the game is still starting */ }
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
});

try {
  // 1. The page loads, the boot scene's bar fills, the lobby shows "Level 1".
  const started = Date.now();
  await page.goto(base + '?seed=3', { waitUntil: 'load' });
  const bootEnd = Date.now() + 60000;
  let lobby = null;
  while (Date.now() < bootEnd) {
    const r = await report().catch(() => null);
    if (r && r.panels?.lobby?.shown) { lobby = r; break; }
    await page.waitForTimeout(50);
  }
  check(lobby !== null, 'the lobby shows', `${Date.now() - started} ms after navigation`);
  const bar = await page.evaluate(() => window.stampedoBootBar);
  const full = bar.values.length > 0 && bar.values[bar.values.length - 1] >= 0.999;
  const rising = bar.values.every((v, i) => i === 0 || v >= bar.values[i - 1]);
  check(full && rising, 'the boot scene\'s bar filled', 'values ' + bar.values.map((v) => v.toFixed(2)).join(' '));
  if (lobby) {
    check(label(lobby, 'Level 1'), 'the lobby\'s label reads "Level 1"');
    check(lobby.quality === 0, 'navigator.deviceMemory of 1 GB picks quality 0', 'quality ' + lobby.quality);
    check(lobby.faults === 0, 'the game logged no error line', 'faults ' + lobby.faults);
    await page.waitForTimeout(300);
    await screenshot('lobby');
    const n = await colours();
    check(n > 20, 'the lobby\'s picture is not blank', n + ' colours');
  }

  // 2. A tap starts the run; the tutorial's NEXT is tapped; drags move the bull to each side.
  await tap(195, 466);
  const running = await until('a tap starts the run', (r) => r.panels?.inRun?.shown && r.rig?.moving, 20);
  if (running) check(true, 'a tap starts the run');
  await screenshot('run');
  const stop = await until('the tutorial stops at a panel with its NEXT button', (r) => r.tutorial?.nextShown, 30);
  if (stop) {
    await screenshot('tutorial');
    await tapWidget('TutorialNextButton');
    const on = await until('NEXT carries the tutorial on', (r) => r.tutorial && !r.tutorial.nextShown, 10);
    if (on) check(true, 'NEXT, tapped by touch, carries the tutorial on');
  }
  let r0 = await report();
  await drag(120, 600, 220);
  let r1 = await until('a drag right moves the bull right', (r) => r.bull && r.bull.x > (r0.bull?.x ?? 0) + 0.5, 5);
  if (r1) check(true, 'a drag right moves the bull right', `x ${r0.bull.x.toFixed(2)} -> ${r1.bull.x.toFixed(2)}`);
  await screenshot('right');
  r0 = await report();
  await drag(300, 600, -250);
  r1 = await until('a drag left moves the bull left', (r) => r.bull && r.bull.x < (r0.bull?.x ?? 0) - 0.5, 5);
  if (r1) check(true, 'a drag left moves the bull left', `x ${r0.bull.x.toFixed(2)} -> ${r1.bull.x.toFixed(2)}`);
  await screenshot('left');

  // 3. With ?autopilot=1 a level ends, as the report says.
  // Six frames for each one drawn: software drawing at a phone's size is slow, the game is not.
  await page.goto(base + '?seed=3&autopilot=1&fast=6', { waitUntil: 'load' });
  const ended = await until('with ?autopilot=1 a level ends', (r) => r.autopilot &&
      r.autopilot.levelsCompleted + r.autopilot.levelsFailed >= 1 && r.outcome !== 'none', 1200);
  let level = null;
  if (ended) {
    check(true, 'with ?autopilot=1 a level ends', ended.outcome);
    await screenshot('autopilot_' + ended.outcome);
    // A completed level counts once the autopilot has tapped its NEXT (the level is saved then).
    const after = ended.outcome === 'completed'
      ? await until('the completed level is counted', (r) => r.settings.mLevel >= 1, 120) : ended;
    await page.waitForFunction(() => window.stampedo.saves() > 0 && window.stampedo.saveSettled(), null, { timeout: 20000 });
    level = (after ?? ended).settings.mLevel;
  }

  // 4. A reload keeps the level; sound off survives a reload past level 0.
  await page.goto(base + '?seed=3', { waitUntil: 'load' });
  const back = await until('the lobby shows after the reload', (r) => r.panels?.lobby?.shown, 60);
  if (back && level !== null) {
    check(back.settings.mLevel === level, 'a reload keeps the level', `mLevel ${level} -> ${back.settings.mLevel}`);
    check(label(back, `Level ${level + 1}`), `the lobby reads "Level ${level + 1}" after the reload`);
    await screenshot('reloaded');
    // Level 0 switches sound on at every start (the game's own rule), so the check needs level 1.
    check(level >= 1, 'the autopilot\'s completed level brings the save past level 0', 'mLevel ' + level);
    await tapWidget('SettingsButton');
    await until('the settings panel shows', (r) => r.panels?.settings?.shown, 10);
    await tapWidget('SoundButton');
    const off = await until('the sound switch turns sound off', (r) => r.settings.SoundState === 0, 10);
    await screenshot('sound_off');
    await tapWidget('CloseButton');
    // The player switches to another window and back: the game saves as it loses focus.
    const saves = await page.evaluate(() => window.stampedo.saves());
    await page.evaluate(() => { window.dispatchEvent(new Event('focus')); window.dispatchEvent(new Event('blur')); });
    await page.waitForFunction((n) => window.stampedo.saves() > n && window.stampedo.saveSettled(), saves, { timeout: 20000 });
    if (off) {
      await page.reload({ waitUntil: 'load' });
      const again = await until('the lobby shows after the second reload', (r) => r.panels?.lobby?.shown, 60);
      if (again) {
        check(again.settings.SoundState === 0, 'sound off survives a reload', `SoundState ${again.settings.SoundState}`);
        check(again.settings.mLevel === level, 'the level survives it too');
      }
    }
  }

  // 5. FREE RUN by touch: the course, its on-screen controls, and the browser's back to the lobby.
  const lobbyNow = await until('the lobby shows before FREE RUN', (r) => r.panels?.lobby?.shown, 30);
  if (lobbyNow && await tapWidget('FreeRunButton')) {
    const course = await until('FREE RUN opens the free-run course', (r) => r.scene === 'FreeRun', 30);
    if (course) {
      check(true, 'FREE RUN opens the free-run course');
      await tap(195, 560);  // the open view: the bull starts
      const running = await until('a tap on the open view starts the bull', (r) => r.freeRun?.started, 15);
      if (running) check(true, 'a tap on the open view starts the bull');
      await tapWidget('LoopButton');
      const loop = await until('LOOP switches the waypoint loop on', (r) => r.freeRun?.loopOn, 10);
      if (loop) check(true, 'LOOP, tapped by touch, switches the waypoint loop on');
      await page.waitForTimeout(1500);
      await screenshot('free_run');
      const settings = JSON.stringify(course.settings);
      await page.goBack();
      const lobbyAgain = await until('the browser\'s back returns to the lobby',
          (r) => r.scene === 'MainGame' && r.panels?.lobby?.shown, 30);
      if (lobbyAgain) {
        check(true, 'the browser\'s back returns to the lobby of the game');
        check(page.url().startsWith(base), 'the page stays open', page.url());
        const { InterstitialAd: adBefore, ...restBefore } = JSON.parse(settings);
        const { InterstitialAd: adAfter, ...restAfter } = lobbyAgain.settings;
        check(JSON.stringify(restBefore) === JSON.stringify(restAfter), 'the stored settings are untouched',
              settings + ' -> ' + JSON.stringify(lobbyAgain.settings));
        check(adAfter === adBefore + 1, 'the way back counts as a load of the game scene', `InterstitialAd ${adBefore} -> ${adAfter}`);
        await screenshot('back_in_lobby');
      }
    }
  }

  // 6. A damaged browser save is set aside: defaults, one line in the console, no blank page.
  await page.evaluate(() => new Promise((done) => {
    FS.writeFile('/save/stampedo/settings.sqlite', 'this is not a settings file '.repeat(200));
    for (const name of ['settings.sqlite-wal', 'settings.sqlite-shm']) {
      try { FS.unlink('/save/stampedo/' + name); } catch (e) { /* not there */ }
    }
    FS.syncfs(false, done);
  }));
  const lines = [];
  const listen = (m) => { if (/damaged or not ours/.test(m.text())) lines.push(m.text()); };
  page.on('console', listen);
  await page.reload({ waitUntil: 'load' });
  const fresh = await until('the lobby shows on a damaged save', (r) => r.panels?.lobby?.shown, 60);
  page.off('console', listen);
  if (fresh) {
    check(lines.length === 1, 'a damaged save is reported in one console line', lines[0] ?? 'none');
    check(fresh.settings.mLevel === 0 && fresh.settings.SoundState === 1 && label(fresh, 'Level 1'),
          'a damaged save starts with the defaults', JSON.stringify(fresh.settings));
    await screenshot('damaged_save');
  }

  // 7. A browser the game cannot run on says so in words, not with a blank page.
  const lacking = [
    ['without WebAssembly', () => Object.defineProperty(window, 'WebAssembly', { value: undefined }), /needs WebAssembly/],
    ['without WebAssembly\'s exceptions', () => { WebAssembly.validate = () => false; }, /exception handling/],
    ['without WebGL 2', () => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) { return type === 'webgl2' ? null : get.call(this, type, ...rest); };
    }, /needs WebGL 2/],
  ];
  for (const [what, lack, says] of lacking) {
    const other = await context.newPage();
    await other.addInitScript(lack);
    await other.goto(base, { waitUntil: 'networkidle' });
    const text = await other.evaluate(() => {
      const m = document.getElementById('message');
      return m && getComputedStyle(document.getElementById('boot')).display !== 'none' ? m.textContent : '';
    });
    check(says.test(text), `a browser ${what} is told so on the page`, text);
    await other.close();
  }
} catch (e) {
  check(false, 'the test ran to its end', e.stack || String(e));
} finally {
  check(problems.length === 0, 'no console error and no failed request', problems.slice(0, 5).join(' | '));
  await browser.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
