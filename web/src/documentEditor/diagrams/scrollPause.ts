// Diagrams that come into view while the editor scrolls are drawn once the scrolling pauses. A
// drawing takes tens of milliseconds (mermaid lays the diagram out, measures its text in the page and
// sanitises the SVG), which inside a scroll frame shows as a stutter; the card shows its source
// meanwhile, and a card scrolled past and removed before the pause is never drawn at all.

/** How long the scroller must stay still before the waiting diagrams are drawn. */
const PAUSE_MS = 120;

interface Waiting {
  readonly draw: () => void;
  readonly wanted: () => boolean;
}

interface Scroller {
  lastScroll: number;
  waiting: Waiting[];
  timer: ReturnType<typeof setTimeout> | null;
}

const scrollers = new WeakMap<HTMLElement, Scroller>();

function scrollerOf(element: HTMLElement): Scroller {
  let scroller = scrollers.get(element);
  if (scroller === undefined) {
    const created: Scroller = { lastScroll: Number.NEGATIVE_INFINITY, waiting: [], timer: null };
    element.addEventListener('scroll', () => {
      created.lastScroll = performance.now();
    }, { passive: true });
    scrollers.set(element, created);
    scroller = created;
  }
  return scroller;
}

function drawWhenStill(scroller: Scroller): void {
  const still = performance.now() - scroller.lastScroll;
  if (still < PAUSE_MS) {
    scroller.timer = setTimeout(() => drawWhenStill(scroller), PAUSE_MS - still);
    return;
  }
  scroller.timer = null;
  for (const { draw, wanted } of scroller.waiting.splice(0)) if (wanted()) draw();
}

/**
 * Runs `draw` now when `element` is not scrolling, else once it has been still for a moment and only
 * if `wanted` still says so then (the card was neither drawn again nor removed meanwhile).
 */
export function drawWhenScrollPauses(element: HTMLElement, draw: () => void, wanted: () => boolean): void {
  const scroller = scrollerOf(element);
  if (performance.now() - scroller.lastScroll >= PAUSE_MS) {
    draw();
    return;
  }
  scroller.waiting.push({ draw, wanted });
  if (scroller.timer === null) drawWhenStill(scroller);
}
