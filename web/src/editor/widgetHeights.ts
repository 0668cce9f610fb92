// Measured heights of block widgets (code cards, diagrams, pictures) by their render key, so that a
// widget scrolled back into view is estimated at the height it had. The oldest entry goes beyond 200.

const LIMIT = 200;
const heights = new Map<string, number>();

export function cachedHeight(key: string): number | undefined {
  return heights.get(key);
}

export function rememberHeight(key: string, height: number): void {
  if (!(height > 0)) return;
  heights.delete(key);
  heights.set(key, height);
  while (heights.size > LIMIT) {
    const oldest = heights.keys().next().value;
    if (oldest === undefined) break;
    heights.delete(oldest);
  }
}

/** Measures the element on the view's next measure pass and remembers its height. */
export function measureInto(view: { requestMeasure: (request: { read: () => void }) => void }, element: HTMLElement, key: string): void {
  view.requestMeasure({
    read: () => {
      if (element.isConnected) rememberHeight(key, element.getBoundingClientRect().height);
    },
  });
}
