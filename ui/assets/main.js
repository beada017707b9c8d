// Quillmark page runtime. The page holds no logic: the program renders its
// screens as HTML and calls window.quillmark.render(html) with one <app-root>
// element, and window.quillmark.windowShown(shown) as it shows and hides the
// window (below). The runtime morphs the page's <app-root> into the rendered
// one in place, so the focused element, the caret in a text field, scroll
// positions and the steps of what moves (beat.js) survive a render. Events go
// back over the bridge as JSON:
//   {event: "ready" | "online" | "visible"}
//   {action, value}  a click on an element with data-action (value: its
//                    data-value), a choice in a list with data-action (value:
//                    the chosen option's value), or a picture with
//                    data-error-action that failed to load (value: its data-value)
// Without the window's bridge (the page opened in a browser) the runtime shows
// the title bar over "Starting…" and asks its own server for the example-screen
// server's bridge over HTTP (ipc/screens): a long-lived
// answer with one JSON object a line, {session} first, then {render: html},
// {query} (load the page again with that query) or {console} (a failure for the
// console); the messages go back one after the other as POSTs to ipc/<session>.
// Where no such server answers, the page shows why nothing else is there.

import { restep } from './beat.js';

const windowBridge = window.webkit?.messageHandlers?.quillmark;
let post = null;  // set once a bridge is open

// Elements with the same key are the same element from render to render,
// wherever they move among their siblings.
const keyOf = (node) =>
  node.nodeType === Node.ELEMENT_NODE ? node.getAttribute('data-key') ?? node.id ?? '' : '';

const sameKind = (live, next) =>
  live.nodeType === next.nodeType &&
  (live.nodeType !== Node.ELEMENT_NODE || live.tagName === next.tagName) &&
  keyOf(live) === keyOf(next);

function morphAttributes(live, next) {
  const valueBefore = live.getAttribute('value');
  for (const { name } of [...live.attributes]) {
    if (!next.hasAttribute(name)) live.removeAttribute(name);
  }
  for (const { name, value } of next.attributes) {
    if (live.getAttribute(name) !== value) live.setAttribute(name, value);
  }
  // What the user typed stays until the program renders another value; a
  // check box always shows what the program says.
  if (live instanceof HTMLInputElement || live instanceof HTMLTextAreaElement) {
    const value = next.getAttribute('value');
    if (value !== valueBefore) live.value = value ?? '';
    live.checked = next.hasAttribute('checked');
  } else if (live instanceof HTMLOptionElement) {
    live.selected = next.hasAttribute('selected');
  }
}

function morphChildren(live, next) {
  const keyed = new Map();
  for (const child of live.childNodes) {
    const key = keyOf(child);
    if (key) keyed.set(key, child);
  }
  let cursor = live.firstChild;
  for (const wanted of [...next.childNodes]) {
    const key = keyOf(wanted);
    let match = key ? keyed.get(key) : cursor;
    if (match && !sameKind(match, wanted)) match = undefined;
    if (match) {
      keyed.delete(key);
      // Moving a node would take its focus away: only what is out of place moves.
      if (match !== cursor) live.insertBefore(match, cursor);
      else cursor = cursor.nextSibling;
      morph(match, wanted);
    } else {
      live.insertBefore(wanted, cursor);
    }
  }
  while (cursor) {
    const extra = cursor;
    cursor = cursor.nextSibling;
    extra.remove();
  }
}

function morph(live, next) {
  if (live.nodeType === Node.ELEMENT_NODE) {
    morphAttributes(live, next);
    morphChildren(live, next);
  } else if (live.nodeValue !== next.nodeValue) {
    live.nodeValue = next.nodeValue;
  }
}

function renderTree(html) {
  const template = document.createElement('template');
  template.innerHTML = html;
  const next = template.content.firstElementChild;
  if (!next || next.tagName !== 'APP-ROOT' || template.content.childNodes.length !== 1) {
    throw new Error('a render must be one <app-root> element');
  }
  const root = document.querySelector('app-root');
  const focusWasHere = root.contains(document.activeElement);
  morph(root, next);
  restep();
  // What held the keyboard's focus is gone (the step or screen gave way to the
  // next): the focus goes to the place the program marks, the new heading,
  // rather than back to the page.
  if (focusWasHere && !root.contains(document.activeElement)) {
    root.querySelector('[data-focus-fallback]')?.focus();
  }
}

// The title bar as the program draws it over `content`, for a page that runs
// without the program: "Starting…" while it asks for the example-screen
// server, and the start error when none answers.
const withoutProgram = (content) => `<app-root><app-title-bar data-drag-region>\
<img class="crest" src="crest.png" srcset="crest.png 1x, crest-2x.png 2x" alt width="26" height="26" draggable="false">\
<h1>Quillmark</h1>\
<button type="button" class="title-button" aria-label="Minimise" title="Minimise" data-action="title-bar:minimize">\
<i class="ph-bold ph-minus" aria-hidden="true"></i></button>\
<button type="button" class="title-button close" aria-label="Close to the tray" \
title="Close (Quillmark keeps running in the tray)" data-action="title-bar:close">\
<i class="ph-bold ph-x" aria-hidden="true"></i></button></app-title-bar>\
<main class="screen"><div class="column">${content}</div></main></app-root>`;

const starting = '<div role="status" class="starting"><span class="spinner" aria-hidden="true"></span>\
<p class="muted">Starting…</p></div>';

const cannotStart = `<div class="note error tooltip" role="alert"><i class="ph ph-warning-octagon" aria-hidden="true"></i>\
<div class="note-body"><p class="note-title">Quillmark could not start</p>\
<p>This page is the Quillmark window; open it through the Quillmark app.</p></div></div>`;

document.addEventListener('click', (event) => {
  const target = event.target instanceof Element ? event.target.closest('app-root [data-action]') : null;
  // A list tells its choice when it is made, not the click that opens it.
  if (!target || target instanceof HTMLSelectElement) return;
  // A link with an action is the program's to follow, never the page's.
  event.preventDefault();
  if (!post || target.disabled || target.getAttribute('aria-disabled') === 'true') return;
  post({ action: target.dataset.action, value: target.dataset.value ?? '' });
});

document.addEventListener('change', (event) => {
  const list = event.target;
  if (!post || !(list instanceof HTMLSelectElement) || !list.dataset.action || !list.closest('app-root')) return;
  post({ action: list.dataset.action, value: list.value });
});

// Load failures do not bubble: they are caught on their way down.
document.addEventListener('error', (event) => {
  const picture = event.target;
  if (!post || !(picture instanceof HTMLImageElement) || !picture.dataset.errorAction) return;
  post({ action: picture.dataset.errorAction, value: picture.dataset.value ?? '' });
}, true);

// While the window is hidden (closed to the tray, or started there) the
// engine lays out nothing: <app-root> is not displayed, so it keeps no boxes,
// computed styles or glyphs for the screens, most of what the page costs
// beyond a bare one while the program idles in the tray. Renders go on
// meanwhile. The program says when it hides the window and, before the window
// shows, when it will show it, so the first frame shown is laid out; a page
// that becomes visible otherwise (started hidden, the window shown by other
// means) lays itself out then. What the user had stays: the focused element
// (or, when a render took it away, the new heading) and the scroll positions
// come back.
let whereTheUserWas = null;

const whereTheUserIs = (root) => ({
  focused: root.contains(document.activeElement) ? document.activeElement : null,
  scrolled: [...root.querySelectorAll('*')].filter((e) => e.scrollTop || e.scrollLeft)
    .map((e) => [e, e.scrollTop, e.scrollLeft]),
});

function comeBack(root, { focused, scrolled }) {
  for (const [element, top, left] of scrolled) {
    if (root.contains(element)) element.scrollTo(left, top);
  }
  if (focused) {
    const again = root.contains(focused) ? focused : root.querySelector('[data-focus-fallback]');
    again?.focus({ preventScroll: true });
  }
}

function windowShown(shown) {
  const html = document.documentElement;
  if (shown !== html.hasAttribute('data-window-hidden')) return;
  const root = document.querySelector('app-root');
  if (!shown) {
    whereTheUserWas = whereTheUserIs(root);
    html.setAttribute('data-window-hidden', '');
    return;
  }
  html.removeAttribute('data-window-hidden');
  comeBack(root, whereTheUserWas ?? { focused: null, scrolled: [] });
  whereTheUserWas = null;
}

// A face loads when a layout first uses it, and a hidden window lays nothing
// out: the first frames shown would be drawn in fall-back fonts with empty
// icon boxes until the faces arrive. So every face the style sheets declare
// (they are cut down to what the screens use) loads with the page; the sheets
// that declare them have all arrived by its load event.
window.addEventListener('load', () => {
  for (const face of document.fonts) face.load();
}, { once: true });

if (document.visibilityState === 'hidden') windowShown(false);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible') windowShown(true);
});

// Should the web process die, the program loads the page again and hands it
// where the user was, as this page last posted it over its own bridge: the
// focused element and the scroll positions, each by its path of child
// positions below <app-root>, since the new page shows the same screens. The
// page posts it a moment after the focus moves, something scrolls or a render
// changes the tree, and takes a handed one back after its first render (when
// the window shows, while it is hidden).
const placeBridge = window.webkit?.messageHandlers?.quillmarkPlace;
const kPlaceDelayMs = 250;
let placeTimer = 0;
let placePosted = '';
let placeHanded = window.quillmarkPlace;

const pathOf = (root, element) => {
  const path = [];
  for (let at = element; at !== root; at = at.parentElement) {
    path.unshift([...at.parentElement.children].indexOf(at));
  }
  return path;
};
const elementAt = (root, path) => path.reduce((at, index) => at?.children[index], root);

function postPlace() {
  placeTimer = 0;
  const root = document.querySelector('app-root');
  const { focused, scrolled } = whereTheUserWas ?? whereTheUserIs(root);
  const place = JSON.stringify({
    focused: focused && root.contains(focused) ? pathOf(root, focused) : null,
    scrolled: scrolled.filter(([e]) => root.contains(e))
      .map(([e, top, left]) => [pathOf(root, e), top, left]),
  });
  if (place !== placePosted) placeBridge.postMessage(place);
  placePosted = place;
}

function placeMoved() {
  if (placeBridge && !placeTimer) placeTimer = setTimeout(postPlace, kPlaceDelayMs);
}

function takeHandedPlace() {
  if (placeHanded === undefined) return;
  const { focused, scrolled } = JSON.parse(placeHanded);
  placeHanded = undefined;
  const root = document.querySelector('app-root');
  const where = {
    focused: focused && elementAt(root, focused),
    scrolled: scrolled.map(([path, top, left]) => [elementAt(root, path), top, left]).filter(([e]) => e),
  };
  if (document.documentElement.hasAttribute('data-window-hidden')) whereTheUserWas = where;
  else comeBack(root, where);
}

document.addEventListener('focusin', placeMoved);
document.addEventListener('focusout', placeMoved);
document.addEventListener('scroll', placeMoved, true);  // scrolls do not bubble

function render(html) {
  try {
    renderTree(html);
    takeHandedPlace();
  } catch (error) {
    console.error('Quillmark page:', error);
  }
  placeMoved();
}

function start(send) {
  post = (message) => send(JSON.stringify(message));
  window.addEventListener('online', () => post({ event: 'online' }));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') post({ event: 'visible' });
  });
  post({ event: 'ready' });
}

function receive(message) {
  if ('session' in message) {
    // One at a time, so the program hears them in the order they were made.
    let sent = Promise.resolve();
    start((text) => {
      sent = sent.then(() => fetch(`ipc/${message.session}`, { method: 'POST', body: text })).catch(() => {});
    });
  } else if ('render' in message) {
    render(message.render);
  } else if ('query' in message) {
    location.search = message.query;
  } else if ('console' in message) {
    console.error(message.console);
  }
}

async function openHttpBridge() {
  let answered = false;  // the server opened a session
  try {
    const answer = await fetch(`ipc/screens${location.search}`, { cache: 'no-store' });
    if (!answer.ok || !answer.body) return;
    const lines = answer.body.pipeThrough(new TextDecoderStream()).getReader();
    let pending = '';
    for (;;) {
      const { value, done } = await lines.read();
      if (done) return;
      pending += value;
      for (let end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        const line = pending.slice(0, end);
        pending = pending.slice(end + 1);
        if (!line) continue;
        const message = JSON.parse(line);
        answered ||= 'session' in message;
        receive(message);
      }
    }
  } catch {
    // The server went away: the page keeps what it shows.
  } finally {
    if (!answered) renderTree(withoutProgram(cannotStart));
  }
}

if (windowBridge) {
  window.quillmark = { render, windowShown };
  start((text) => windowBridge.postMessage(text));
} else {
  renderTree(withoutProgram(starting));
  openHttpBridge();
}
