// The beat that what moves on the page steps on. The window paints in
// software, so each step repaints what moves with all that lies beneath it;
// and a CSS animation, even one that only steps, keeps the web engine's
// display clock ticking at the screen's rate between its steps, which the
// program's process pays for as well. So nothing here is a CSS animation: a
// timer puts each moving element's step in its data-beat attribute, and the
// style sheets draw the steps. What moves together on one screen steps at
// once, in one repaint: on the quest marker's beat where it pulses, otherwise
// on the progress sweep's. The timer runs only while something moves and the
// page is visible; the pulse and the sweep move only when the user allows
// motion, the spinner always.

// Each kind of moving element: how many steps make its cycle, and how long
// each step lasts when it sets the beat.
const kinds = [
  { selector: '.marker.pulse', steps: 4, beat: 2600 / 4 },  // rest, swelling, risen, falling
  { selector: '.xp.busy', steps: 3, beat: 1600 / 3 },  // left, middle, right
  { selector: '.spinner', steps: 3, beat: 1600 / 3, always: true },  // thirds of a turn
];

const motion = window.matchMedia('(prefers-reduced-motion: no-preference)');
let count = 0;
let timer = null;
let period = 0;

function moving() {
  return kinds.filter((kind) => kind.always || motion.matches).flatMap((kind) =>
    [...document.querySelectorAll(kind.selector)].map((element) => ({ element, kind })));
}

function show(elements) {
  for (const { element, kind } of elements) {
    const step = String(count % kind.steps);
    if (element.dataset.beat !== step) element.dataset.beat = step;
  }
}

function tick() {
  count += 1;
  show(moving());
}

// Gives every moving element its step (a render makes new ones and takes the
// attribute off the others) and starts or stops the timer for what the page
// now shows.
export function restep() {
  const elements = moving();
  show(elements);
  const wanted = document.hidden ? 0 : Math.max(0, ...elements.map(({ kind }) => kind.beat));
  if (wanted === period) return;
  clearInterval(timer);
  period = wanted;
  timer = period ? setInterval(tick, period) : null;
}

document.addEventListener('visibilitychange', restep);
motion.addEventListener('change', restep);
