import type { Page } from '@playwright/test';

// What the page benchmarks share: the time from a key press to the next painted frame, and the
// median and 95th percentile of a series.

/** Types `count` characters into the focused element (a space every 20th), timing each to the next frame. */
export async function keystrokeFrameTimes(page: Page, count: number): Promise<number[]> {
  const times: number[] = [];
  for (let index = 0; index < count; index += 1) {
    const started = await page.evaluate(() => performance.now());
    await page.keyboard.type(index % 20 === 19 ? ' ' : 'x');
    const painted = await page.evaluate(() => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
    times.push(painted - started);
  }
  return times;
}

/** "<label>: median … ms, p95 … ms over <n> <unit>". */
export function summary(label: string, times: readonly number[], unit: string): string {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? Number.NaN;
  return `${label}: median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms over ${times.length} ${unit}`;
}
