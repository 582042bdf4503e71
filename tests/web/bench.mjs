// The browser build's figures for scripts/bench_web.sh, in headless chromium in a phone's viewport:
// LOADS fresh visits (a new profile each: nothing cached, no service worker) timed from navigation
// to the lobby's first frame, then one autopilot run of FRAMES frames.
// usage: node bench.mjs URL SEED FRAMES [LOADS]   or   node bench.mjs URL SEED FRAMES --frame-times
// Prints one JSON line: the visits' times (ms; lobbyMs is their median), where the first visit's
// time went, and the run's whole report.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';

const frameTimes = process.argv.includes('--frame-times');
const [base, seed, frames, loadsArg] = process.argv.slice(2).filter((a) => a !== '--frame-times');
const loads = Math.max(1, Number(loadsArg || 5));
const executablePath = process.env.STAMPEDO_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
// STAMPEDO_RENDERER_PREFIX (scripts/phone_bench.sh): a command that starts each page's renderer
// process, the one running the game, so that it alone can be held to a phone's speed; the GPU
// process (the software rasteriser standing in for a phone's GPU) and the browser's own stay out.
const rendererPrefix = process.env.STAMPEDO_RENDERER_PREFIX;
const browser = await chromium.launch({
  executablePath, headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
         ...(rendererPrefix ? [`--renderer-cmd-prefix=${rendererPrefix}`] : [])],
});
const phone = async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  // The same phone as the browser test's (1 GB: quality 0); the desktop run is pinned to it too.
  await context.addInitScript(() => Object.defineProperty(Navigator.prototype, 'deviceMemory', { get: () => 1 }));
  const page = await context.newPage();
  const console = [];
  page.on('console', (m) => console.push(m.text()));
  return { context, page, console };
};
const reportOf = async (page) => {
  const t = await page.evaluate(() => window.stampedo?.report() ?? '').catch(() => '');
  return t ? JSON.parse(t) : null;
};

// Navigation to the lobby's first frame, and where the time went: the page's own resources (from
// the navigation's start) and the game's start-up as its log says it.
const visit = async (query) => {
  const { context, page, console } = await phone();
  const started = Date.now();
  await page.goto(`${base}${query}`, { waitUntil: 'commit' });
  let lobbyMs = null;
  for (const end = Date.now() + 60000; Date.now() < end && lobbyMs === null;) {
    const r = await reportOf(page);
    if (r?.panels?.lobby?.shown) lobbyMs = Date.now() - started;
    else await page.waitForTimeout(5);
  }
  const resources = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('resource')
    .filter((e) => /stampedo\.(js|wasm|data)$/.test(e.name))
    .map((e) => [e.name.replace(/.*\//, ''), { startMs: Math.round(e.startTime), endMs: Math.round(e.responseEnd) }])));
  const log = console.filter((l) => /First frame of the lobby/.test(l));
  return { context, page, lobbyMs, resources, log };
};

// The browser's GPU process starts with its first WebGL context, once per browser (a phone's
// browser is running already): a blank page starts it before the visits are timed.
{
  const { context, page } = await phone();
  await page.evaluate(() => document.createElement('canvas').getContext('webgl2'));
  await context.close();
}
// --frame-times (scripts/phone_bench.sh): one autopilot run, each frame's wall-clock time from the
// start of the page's main-loop step to its end, and the frames spent in rage mode (the busiest:
// the bull smashing through everything in its way; looked up every tenth frame, outside the timed
// step), printed as the benchmarks' counters.
if (frameTimes) {
  const { page } = await phone();
  await page.addInitScript(() => {
    const times = window.stampedoFrameTimes = { all: [], rage: [] };
    let start = 0, rage = false;
    let module;
    Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (m) => {
      module = m;
      m.preMainLoop = () => { start = performance.now(); };
      m.postMainLoop = () => {
        const ms = performance.now() - start;
        times.all.push(ms);
        if (rage) times.rage.push(ms);
        if (times.all.length % 10 === 0) {
          try { rage = JSON.parse(window.stampedo.report()).rage?.active === true; } catch (e) { rage = false; }
        }
      };
    } });
  });
  await page.goto(`${base}?seed=${seed}&autopilot=1&frames=${frames}`, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.stampedo?.ended(), null, { timeout: 3600000, polling: 1000 });
  const { all, rage } = await page.evaluate(() => window.stampedoFrameTimes);
  const counters = (prefix, list) => {
    if (!list.length) return;
    const sorted = [...list].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    const mean = list.reduce((a, b) => a + b, 0) / list.length;
    console.log(`${prefix}_mean_ms=${mean.toFixed(3)} ${prefix}_p95_ms=${at(0.95).toFixed(3)} ` +
                `${prefix}_p99_ms=${at(0.99).toFixed(3)} ${prefix}_max_ms=${sorted[sorted.length - 1].toFixed(3)} ${prefix}_frames=${list.length}`);
  };
  counters('busy_wall', rage);
  counters('wall', all);
  await browser.close();
  process.exit(0);
}
const times = [];
let first = null;
for (let i = 0; i < loads; ++i) {
  const v = await visit('');
  times.push(v.lobbyMs);
  if (!first) first = { resources: v.resources, log: v.log };
  await v.context.close();
}
const sorted = times.filter((t) => t !== null).sort((a, b) => a - b);
const lobbyMs = sorted.length ? sorted[Math.floor(sorted.length / 2)] : null;

const run = await visit(`?seed=${seed}&autopilot=1&frames=${frames}`);
await run.page.waitForFunction(() => window.stampedo.ended(), null, { timeout: 900000, polling: 500 });
const report = await reportOf(run.page);
console.log(JSON.stringify({ lobbyMs, lobbyTimes: times, firstVisit: first, report }));
await browser.close();
