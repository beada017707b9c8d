// What the page costs to load. The example-screen server (quillmark-preview)
// serves the page to headless Chromium; for each screen named, the bytes of the
// page's own files that it loaded and the time to its first paint with text
// (first-contentful-paint) and to the screen drawn with every font it uses,
// the median of several loads, each in a fresh browser context (no cache).
//
//   node bench/page/page_load.mjs <quillmark-preview> <chromium> [--loads N] [screen...]
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

const args = process.argv.slice(2);
const [preview, executablePath] = args;
let loads = 5;
const screens = [];
for (let i = 2; i < args.length; ++i) {
  if (args[i] === '--loads') loads = Number(args[++i]);
  else screens.push(args[i]);
}
if (!preview || !executablePath || !(loads > 0)) {
  console.error('usage: page_load.mjs <quillmark-preview> <chromium> [--loads N] [screen...]');
  process.exit(2);
}
if (screens.length === 0) screens.push('find-game', 'status');

const server = spawn(preview, ['--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const origin = await new Promise((resolve, reject) => {
  server.on('exit', (code) => reject(new Error(`quillmark-preview ended (${code})`)));
  createInterface({ input: server.stdout }).on('line', (line) => {
    const match = line.match(/(http:\/\/\S+?)\/?$/);
    if (match) resolve(match[1]);
  });
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function load(browser, screen) {
  const context = await browser.newContext({ viewport: { width: 420, height: 680 } });
  const page = await context.newPage();
  const files = new Map();
  page.on('response', async (response) => {
    if (!response.url().startsWith(origin) || response.url().includes('/ipc/')) return;
    try {
      files.set(new URL(response.url()).pathname, (await response.body()).length);
    } catch {
      // A response the page dropped before its body came.
    }
  });
  const started = Date.now();
  await page.goto(`${origin}/index.html?preview=${screen}`);
  for (;;) {
    const drawn = await page.evaluate(async () => {
      if (!document.querySelector('app-status, app-setup')) return false;
      await document.fonts.ready;
      return [...document.fonts].every((face) => face.status !== 'loading');
    });
    if (drawn) break;
    if (Date.now() - started > 60000) throw new Error(`${screen} was not drawn within 60 s`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  const drawnMs = await page.evaluate(() => performance.now());
  const paint = await page.evaluate(
    () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN);
  await context.close();
  return { files, paint, drawnMs };
}

const browser = await chromium.launch({ executablePath, headless: true });
try {
  for (const screen of screens) {
    const runs = [];
    for (let i = 0; i < loads; ++i) runs.push(await load(browser, screen));
    const files = runs[runs.length - 1].files;
    const bytes = [...files.values()].reduce((sum, size) => sum + size, 0);
    console.log(`${screen}: ${(bytes / 1000).toFixed(1)} kB in ${files.size} files; first contentful paint ` +
                `${median(runs.map((r) => r.paint)).toFixed(0)} ms, drawn with its fonts ` +
                `${median(runs.map((r) => r.drawnMs)).toFixed(0)} ms (median of ${loads})`);
    for (const [path, size] of [...files].sort((a, b) => b[1] - a[1])) {
      console.log(`  ${path.padEnd(44)}${(size / 1000).toFixed(1).padStart(8)} kB`);
    }
  }
} finally {
  await browser.close();
  server.kill();
}
