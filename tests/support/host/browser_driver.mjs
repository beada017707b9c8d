// Drives one page in headless Chromium for a browser test (BrowserPage in
// browser_page.hpp). It reads one JSON command per line on standard input and
// answers each with one JSON line on standard output: {ok: true, value} or
// {ok: false, error}. With a bridge, the page gets a stand-in of the host's
// message handler before any of its scripts run; what the page posts is kept
// in order for the "messages" command. Requests for the icon host go to the
// test's own server instead.
import { chromium } from 'playwright-core';
import { createInterface } from 'node:readline';

const [, , executablePath] = process.argv;
let browser;
let page;
const posted = [];
const problems = [];

async function open({ url, bridge, iconHost, iconServer, width, height, scale }) {
  browser = await chromium.launch({ executablePath, headless: true });
  const context = await browser.newContext({
    viewport: { width, height },
    deviceScaleFactor: scale,
  });
  page = await context.newPage();
  // Missing files are the tests' own doing (the icon host's unknown names).
  page.on('console', (message) => {
    const serious = message.type() === 'error' || message.type() === 'warning';
    if (serious && !message.text().startsWith('Failed to load resource')) problems.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(String(error)));
  if (bridge) {
    await page.exposeFunction('__quillmarkPost', (text) => posted.push(JSON.parse(text)));
    await page.addInitScript(() => {
      window.webkit = { messageHandlers: { quillmark: { postMessage: (text) => window.__quillmarkPost(text) } } };
    });
  }
  await page.route(`${iconHost}/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    return route.continue({ url: iconServer + path });
  });
  await page.goto(url);
}

async function waitFor(test, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  while (!test()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

const commands = {
  open,
  evaluate: ({ script }) => page.evaluate(script),
  // Polled through evaluate: Playwright's own waitForFunction evaluates a
  // string inside the page, which the page's content security policy refuses.
  // A navigation meanwhile (the page loading itself anew) is waited out.
  async waitForFunction({ script, timeoutMs }) {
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
  click: ({ selector }) => page.click(selector),
  focus: ({ selector }) => page.focus(selector),
  type: ({ text }) => page.keyboard.type(text),
  press: ({ key }) => page.keyboard.press(key),
  async messages({ count, timeoutMs }) {
    await waitFor(() => posted.length >= count, timeoutMs, `${count} messages from the page`);
    return posted;
  },
  problems: () => problems,
  countByRole: ({ role, name }) => page.getByRole(role, name ? { name, exact: true } : {}).count(),
  screenshot: ({ path }) => page.screenshot({ path }).then(() => true),
  async close() {
    await browser?.close();
    return true;
  },
};

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  const { op, ...args } = JSON.parse(line);
  try {
    const value = await commands[op](args);
    process.stdout.write(JSON.stringify({ ok: true, value: value ?? null }) + '\n');
  } catch (error) {
    process.stdout.write(JSON.stringify({ ok: false, error: String(error?.message ?? error) }) + '\n');
  }
  if (op === 'close') break;
}
