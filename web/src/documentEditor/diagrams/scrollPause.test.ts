import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { drawWhenScrollPauses } from './scrollPause';

// The scroller is an event target that sends "scroll"; the clock is the fake one, so that "a moment
// later" is exact however slow the machine.
function scroller(): { element: HTMLElement; scroll: () => void } {
  const target = new EventTarget();
  return { element: target as unknown as HTMLElement, scroll: () => target.dispatchEvent(new Event('scroll')) };
}

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] }));
afterEach(() => vi.useRealTimers());

describe('drawing a diagram when the scrolling pauses', () => {
  it('draws at once on a scroller that is still', () => {
    const { element, scroll } = scroller();
    const draw = vi.fn();
    drawWhenScrollPauses(element, draw, () => true);
    expect(draw).toHaveBeenCalledTimes(1);
    scroll();
    vi.advanceTimersByTime(1000);
    drawWhenScrollPauses(element, draw, () => true);
    expect(draw).toHaveBeenCalledTimes(2);
  });

  it('waits while the scroller goes on scrolling, then draws each waiting card that is still wanted, once', () => {
    const { element, scroll } = scroller();
    drawWhenScrollPauses(element, () => undefined, () => true);
    scroll();
    const kept = vi.fn();
    const removed = vi.fn();
    let stillShown = true;
    drawWhenScrollPauses(element, kept, () => true);
    drawWhenScrollPauses(element, removed, () => stillShown);
    for (let step = 0; step < 10; step += 1) {
      vi.advanceTimersByTime(50);
      scroll();
    }
    expect([kept.mock.calls.length, removed.mock.calls.length]).toEqual([0, 0]);
    stillShown = false;
    vi.advanceTimersByTime(1000);
    expect([kept.mock.calls.length, removed.mock.calls.length]).toEqual([1, 0]);
  });
});
