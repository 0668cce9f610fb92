import { expect, test, type Locator, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, sharedFolders, startBackend } from './backend';
import { holdCalls } from './heldCalls';
import { installTinyModel } from './tinyModel';
import { pageAddress } from './pageAddress';

// The editor draws a mouse selection as outlined shapes in its own layer below the text, instead of
// the editor's rectangles; the range an AI action works on is drawn the same way, pulsing; the chat's
// messages draw their selection with the same outline.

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
  // Stepped shapes with rounded corners below the text, from the opening line down to the closing
  // one, and the code card's band above it, meeting them at seams.
  const paths = outline.locator('path.cm-ostrelSelection-fill');
  await expect(paths).toHaveCount(2);
  await expect(paths.first()).toHaveAttribute('d', /^M.* Q.* Z$/);
  const band = page.locator('.cm-ostrelSelectionWidgetLayer .cm-ostrelSelection path.cm-ostrelSelection-fill');
  await expect(band).toHaveCount(1);
  const drawn = await boxOf(outline);
  const card = await boxOf(content.locator('.cm-codeblock-card'));
  const over = await boxOf(band);
  expect(drawn.y).toBeLessThan(start.y + start.height / 2);
  expect(drawn.y + drawn.height).toBeGreaterThan(end.y + end.height / 2);
  expect(drawn.y).toBeLessThan(card.y);
  expect(over.y).toBeLessThanOrEqual(card.y + 1);
  expect(over.y + over.height).toBeGreaterThanOrEqual(card.y + card.height - 1);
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

test('the range a toolbar recipe runs on pulses, stays when the caret moves away, and holds still with reduced motion', async ({ page }) => {
  test.setTimeout(150_000);
  const folders = makeFolders();
  mkdirSync(path.join(folders.dataDir, 'ostrels'), { recursive: true });
  writeFileSync(
    path.join(folders.dataDir, 'ostrels', 'short-fix.yaml'),
    'id: short-fix\nname: Short Fix\ndescription: Rewrites the text\noutput:\n  type: text\nparams:\n  max_tokens: 16\ntemplate: |\n  Rewrite this text:\n  {{content}}\n',
  );
  const backend = await startBackend(folders);
  try {
    installTinyModel(folders, { id: 'tiny-chat', role: 'chat', contextLength: 4096, endsAnswers: true });
    await invokeCommand(backend, 'set_setting', { key: 'local_chat_model', value: 'tiny-chat' });
    await invokeCommand(backend, 'update_ostrels_ui_placement', { placement: 'selection_toolbar', settings: { enabled: true, items: ['short-fix'] } });
    const file = path.join(folder, 'lease.md');
    writeFileSync(file, 'The rent is due on the first day.\n\nLast line.\n');
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    openInRunningBackend(folders, [file]);
    const content = page.locator('.cm-content');
    await expect(content).toContainText('The rent is due');

    const line = await boxOf(content.locator('.cm-line', { hasText: 'The rent' }));
    await page.mouse.move(line.x + 2, line.y + line.height / 2);
    await page.mouse.down();
    await page.mouse.move(line.x + 120, line.y + line.height / 2, { steps: 6 });
    await page.mouse.up();
    // The run's model call waits until the running range was looked at.
    const releaseChat = await holdCalls(page, 'chat');
    await page.getByRole('toolbar', { name: 'Text formatting' }).getByRole('button', { name: 'Run Short Fix' }).click();

    const loading = page.locator('.cm-ostrelSelectionLayer .cm-ostrelSelection--loading');
    await expect(loading).toHaveCount(1);
    await expect(loading).toHaveCSS('animation-name', 'cm-ostrelSelectionPulse');
    const last = await boxOf(content.locator('.cm-line', { hasText: 'Last line' }));
    await page.mouse.click(last.x + 30, last.y + last.height / 2);
    await expect(loading).toHaveCount(1);

    await page.emulateMedia({ reducedMotion: 'reduce' });
    await expect(loading).toHaveCSS('animation-name', 'none');
    await expect(loading).toHaveCSS('opacity', '1');
    await expect(loading.locator('path.cm-ostrelSelection-stroke')).toHaveCSS('stroke-width', '2px');
    releaseChat();

    await expect(page.getByTestId('staged-edits-bar')).toBeVisible({ timeout: 120_000 });
    await expect(loading).toHaveCount(0);
  } finally {
    await backend.stop();
    removeFolders(folders);
  }
});
