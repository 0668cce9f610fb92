import { expect, test, type Browser } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageAddress } from '../../tests/e2e/pageAddress';
import { openInRunningBackend, sharedFolders } from '../../tests/e2e/backend';
import { summary } from '../frameTimes';

// Frame times while drag-selecting across a long document with code blocks: each mouse move of the
// drag to the next painted frame, first down through the visible lines, then held below the editor
// while it scrolls and the selection grows. The same drag runs with the selection layer and with the
// editor's own selection drawing (the layer switched off before the page starts). Prints the median
// and the 95th percentile of each; nothing is asserted about them.

const MOVES_IN_VIEW = 80;
const MOVES_SCROLLING = 80;

function longDocumentWithCode(bytes: number): string {
  const section = (n: number) =>
    `## Part ${n}\n\nA paragraph with **bold**, *italic*, \`code\` and a [link](https://example.org/${n}), ` +
    `long enough to wrap over more than one line in the editor's text column.\n\n` +
    '```ts\n' +
    `function step${n}(value: number): number {\n  const doubled = value * 2;\n  return doubled + ${n};\n}\n` +
    '```\n\n- first item\n- second item\n\n';
  let text = '# Long document\n\n';
  for (let n = 1; text.length < bytes; n += 1) text += section(n);
  return text;
}

async function dragFrameTimes(browser: Browser, file: string, layerOff: boolean): Promise<number[]> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  if (layerOff) await page.addInitScript(() => Object.assign(window, { __ostrelSelectionLayerOff: true }));
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const scroller = page.locator('.cm-scroller');
  // The document is shown (how many of its parts fit on the first screen depends on the code cards' height).
  await expect(page.locator('.cm-content')).toContainText('Long document');
  const box = await scroller.boundingBox();
  if (box === null) throw new Error('the editor is not on screen');
  const x = box.x + box.width / 2;
  await page.mouse.move(x, box.y + 60);
  await page.mouse.down();
  const times: number[] = [];
  const moveTo = async (y: number) => {
    const started = await page.evaluate(() => performance.now());
    await page.mouse.move(x + (times.length % 2), y);
    const painted = await page.evaluate(() => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now()))));
    times.push(painted - started);
  };
  for (let index = 1; index <= MOVES_IN_VIEW; index += 1) await moveTo(box.y + 60 + ((box.height - 100) * index) / MOVES_IN_VIEW);
  for (let index = 0; index < MOVES_SCROLLING; index += 1) await moveTo(box.y + box.height + 20);
  await page.mouse.up();
  await context.close();
  return times;
}

test('drag-selecting across a long document with code blocks, with and without the selection layer', async ({ browser }) => {
  test.setTimeout(180_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-selection-'));
  try {
    const file = path.join(folder, 'long.md');
    writeFileSync(file, longDocumentWithCode(300_000));
    const withLayer = await dragFrameTimes(browser, file, false);
    const withoutLayer = await dragFrameTimes(browser, file, true);
    console.log(summary('drag selection, 300 kB document with code blocks, selection layer', withLayer, 'moves'));
    console.log(summary('drag selection, 300 kB document with code blocks, layer switched off', withoutLayer, 'moves'));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
