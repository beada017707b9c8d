// Drives pages in one headless Chromium for the browser tests of a program
// (BrowserPage in browser_page.hpp). It reads one JSON command per line on
// standard input and answers each with one JSON line on standard output:
// {ok: true, value} or {ok: false, error}. "open" makes a page in a context of
// its own (no cookies, storage or cache shared with another page) and answers
// its number, which every other command names. With a bridge, the page gets a
// stand-in of the host's message handler before any of its scripts run; what
// the page posts is kept in order for the "messages" command. Requests for the
// icon host go to the test's own server instead. The browser starts with the
// first page and ends with the driver.
import { chromium } from 'playwright-core';
import { createInterface } from 'node:readline';

const [, , executablePath] = process.argv;
let browser;
let lastPage = 0;
const pages = new Map();  // number -> { context, page, posted, problems }

async function open({ url, bridge, iconHost, iconServer, width, height, scale }) {
  browser ??= await chromium.launch({ executablePath, headless: true });
  const context = await browser.newContext({
    viewport: { width, height },
    deviceScaleFactor: scale,
  });
  const page = await context.newPage();
  const opened = { context, page, posted: [], problems: [] };
  // Missing files are the tests' own doing (the icon host's unknown names).
  page.on('console', (message) => {
    const serious = message.type() === 'error' || message.type() === 'warning';
    if (serious && !message.text().startsWith('Failed to load resource')) opened.problems.push(message.text());
  });
  page.on('pageerror', (error) => opened.problems.push(String(error)));
  if (bridge) {
    await page.exposeFunction('__quillmarkPost', (text) => opened.posted.push(JSON.parse(text)));
    await page.addInitScript(() => {
      window.webkit = { messageHandlers: { quillmark: { postMessage: (text) => window.__quillmarkPost(text) } } };
    });
  }
  await page.route(`${iconHost}/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    return route.continue({ url: iconServer + path });
  });
  const number = ++lastPage;
  pages.set(number, opened);
  try {
    await page.goto(url);
  } catch (error) {
    pages.delete(number);
    await context.close();
    throw error;
  }
  return number;
}

async function waitFor(test, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  while (!test()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

const commands = {
  evaluate: ({ page }, { script }) => page.evaluate(script),
  // Polled through evaluate: Playwright's own waitForFunction evaluates a
  // string inside the page, which the page's content security policy refuses.
  // A navigation meanwhile (the page loading itself anew) is waited out.
  async waitForFunction({ page }, { script, timeoutMs }) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        if (await page.evaluate(script)) return true;
      } catch (error) {
        if (!/context was destroyed|navigat/i.test(String(error))) throw error;
      }
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${script}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  },
  click: ({ page }, { selector }) => page.click(selector),
  focus: ({ page }, { selector }) => page.focus(selector),
  type: ({ page }, { text }) => page.keyboard.type(text),
  press: ({ page }, { key }) => page.keyboard.press(key),
  async messages({ posted }, { count, timeoutMs }) {
    await waitFor(() => posted.length >= count, timeoutMs, `${count} messages from the page`);
    return posted;
  },
  problems: ({ problems }) => problems,
  countByRole: ({ page }, { role, name }) => page.getByRole(role, name ? { name, exact: true } : {}).count(),
  screenshot: ({ page }, { path }) => page.screenshot({ path }).then(() => true),
};

async function run({ op, page: number, ...args }) {
  if (op === 'open') return open(args);
  const opened = pages.get(number);
  if (!opened) throw new Error(`no page ${number}`);
  if (op === 'close') {
    pages.delete(number);
    await opened.context.close();
    return true;
  }
  return commands[op](opened, args);
}

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  try {
    const value = await run(JSON.parse(line));
    process.stdout.write(JSON.stringify({ ok: true, value: value ?? null }) + '\n');
  } catch (error) {
    process.stdout.write(JSON.stringify({ ok: false, error: String(error?.message ?? error) }) + '\n');
  }
}
await browser?.close();
