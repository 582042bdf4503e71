// The browser build's figures for scripts/bench_web.sh: one autopilot run in headless chromium in
// a phone's viewport. usage: node bench.mjs URL SEED FRAMES
// Prints one JSON line: navigation to the lobby's first frame (ms), and the run's frame profile.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';

const [base, seed, frames] = process.argv.slice(2);
const executablePath = process.env.STAMPEDO_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const browser = await chromium.launch({
  executablePath, headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
});
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
// The same phone as the browser test's (1 GB: quality 0); the desktop run is pinned to it too.
await context.addInitScript(() => Object.defineProperty(Navigator.prototype, 'deviceMemory', { get: () => 1 }));
const page = await context.newPage();
const report = async () => { const t = await page.evaluate(() => window.stampedo?.report() ?? '').catch(() => ''); return t ? JSON.parse(t) : null; };
const started = Date.now();
await page.goto(`${base}?seed=${seed}&autopilot=1&frames=${frames}`, { waitUntil: 'commit' });
let lobbyMs = null;
for (const end = Date.now() + 60000; Date.now() < end && lobbyMs === null;) {
  const r = await report();
  if (r?.panels?.lobby?.shown) lobbyMs = Date.now() - started;
  else await page.waitForTimeout(10);
}
await page.waitForFunction(() => window.stampedo.ended(), null, { timeout: 900000, polling: 500 });
const r = await report();
console.log(JSON.stringify({ lobbyMs, frames: r.frames, profile: r.profile }));
await browser.close();
