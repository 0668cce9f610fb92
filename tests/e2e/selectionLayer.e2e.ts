import { expect, test, type Locator, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, sharedFolders, startBackend } from './backend';
import { pageAddress } from './pageAddress';

// The editor draws a mouse selection as outlined shapes in its own layer below the text, instead of
// the editor's rectangles.

const TEXT = '# Notes\n\nThe opening paragraph has a few words.\n\n```js\nconst total = 1;\nconst more = total + 2;\n```\n\nThe closing paragraph ends here.\n';

let folder: string;

test.beforeEach(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-selection-'));
});

test.afterEach(() => {
  rmSync(folder, { recursive: true, force: true });
});

async function openDocument(page: Page): Promise<Locator> {
  const file = path.join(folder, 'notes.md');
  writeFileSync(file, TEXT);
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const content = page.locator('.cm-content');
  await expect(content).toContainText('The closing paragraph');
  return content;
}

async function boxOf(locator: Locator) {
  const box = await locator.boundingBox();
  if (box === null) throw new Error('not on screen');
  return box;
}

test('dragging across text and a code block draws one outlined shape over both, and a click clears it', async ({ page }) => {
  const content = await openDocument(page);
  const opening = content.locator('.cm-line', { hasText: 'The opening paragraph' });
  const closing = content.locator('.cm-line', { hasText: 'The closing paragraph' });
  const start = await boxOf(opening);
  const end = await boxOf(closing);

  await page.mouse.move(start.x + 40, start.y + start.height / 2);
  await page.mouse.down();
  await page.mouse.move(end.x + 60, end.y + end.height / 2, { steps: 8 });
  await page.mouse.up();

  const outline = page.locator('.cm-ostrelSelectionLayer .cm-ostrelSelection');
  await expect(outline).toHaveCount(1);
  await expect(outline).not.toHaveClass(/--loading|--error/);
  // One stepped shape with rounded corners, from the opening line down to the closing one.
  const paths = outline.locator('path.cm-ostrelSelection-fill');
  await expect(paths).toHaveCount(1);
  await expect(paths.first()).toHaveAttribute('d', /^M.* Q.* Z$/);
  const drawn = await boxOf(outline);
  const code = await boxOf(content.locator('.cm-line', { hasText: 'const more' }));
  expect(drawn.y).toBeLessThan(start.y + start.height / 2);
  expect(drawn.y + drawn.height).toBeGreaterThan(end.y + end.height / 2);
  expect(drawn.y).toBeLessThan(code.y);
  // The editor's own rectangles are there but not painted.
  await expect(page.locator('.cm-selectionLayer .cm-selectionBackground').first()).toHaveCSS('background-color', 'rgba(0, 0, 0, 0)');

  await page.mouse.click(end.x + 10, end.y + end.height / 2);
  await expect(outline).toHaveCount(0);
});

test('text selected in a sent chat message gets the outline in the accent form', async ({ page }) => {
  // The cloud without a session keeps the message in the chat and sends nothing.
  const folders = makeFolders();
  const backend = await startBackend(folders);
  try {
    await invokeCommand(backend, 'set_setting', { key: 'llm_mode', value: 'cloud' });
    const file = path.join(folder, 'lease.md');
    writeFileSync(file, '# Lease\n\nThe notice period is 30 days.\n');
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    openInRunningBackend(folders, [file]);
    await expect(page.locator('.cm-content')).toContainText('notice period');
    const omnibox = page.getByRole('textbox', { name: 'Message' });
    await omnibox.fill('What is the notice period for the tenant?');
    await omnibox.press('Enter');
    const message = page.getByTestId('chat-list').locator('[data-message-type="user"]');
    await expect(message).toContainText('notice period');

    const list = page.getByTestId('chat-list');
    const outline = page.getByTestId('selection-outline');
    await expect(outline).toHaveCount(0);
    await message.getByText('What is the notice period for the tenant?').selectText();
    await expect(outline).toBeVisible();
    await expect(outline).toHaveClass(/onAccent/);
    await expect(list).toHaveAttribute('data-selection-painted', 'true');
    await expect(outline.locator('path')).toHaveCount(1);

    await page.evaluate(() => document.getSelection()?.removeAllRanges());
    await expect(outline).toHaveCount(0);
    await expect(list).not.toHaveAttribute('data-selection-painted');
  } finally {
    await backend.stop();
    removeFolders(folders);
  }
});
