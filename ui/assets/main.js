// Stand-in page runtime: a title bar and one status line, until the page's
// real runtime takes over this file. The host renders plain text into it.
const bridge = window.webkit?.messageHandlers?.quillmark;
const send = (message) => bridge?.postMessage(JSON.stringify(message));

const root = document.querySelector('app-root');
root.innerHTML = `
<header data-drag-region style="display:flex;align-items:center;gap:.5rem;height:40px;padding:0 4px 0 12px">
  <h1 style="flex:1;font-size:1.05rem">Quillmark</h1>
  <button type="button" class="btn btn-quiet btn-small" data-action="minimize" aria-label="Minimise" title="Minimise">&#x2212;</button>
  <button type="button" class="btn btn-quiet btn-small" data-action="close" aria-label="Close to the tray"
          title="Close (Quillmark keeps running in the tray)">&#x2715;</button>
</header>
<main style="padding:24px 16px"><p id="status" role="status">Starting&#x2026;</p></main>`;
const status = root.querySelector('#status');

window.quillmark = { render(text) { status.textContent = text; } };
document.addEventListener('click', (event) => {
  const target = event.target.closest('[data-action]');
  if (target) send({ action: target.dataset.action });
});
console.info('Quillmark page: ready');
send({ action: 'ready' });
