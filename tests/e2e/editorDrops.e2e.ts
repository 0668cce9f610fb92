import { expect, test, type Locator, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';
import { omnibox } from './pageSteps';

// Sources dragged in and out of the editor through `ostrel serve`: a selection of the editor taken
// into the chat or moved within the text, and a section of another file dropped from the Explorer's
// outline, each landing where the drop caret showed.

let scratch: string;
let workspace: string;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-drops-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace, { recursive: true });
  writeFileSync(path.join(workspace, 'contract.md'), '---\nid: doc_00000000d1a1\n---\nAlpha line.\n\nBeta line.\n\nGamma line.\n');
  writeFileSync(path.join(workspace, 'terms.md'), '---\nid: doc_00000000d1a2\n---\n# Terms\n\nRent is due monthly.\n\n# Other\n\nMore.\n');
  const dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

const treeItem = (page: Page, name: string) => page.getByRole('treeitem', { name, exact: true });
const line = (page: Page, text: string) => page.locator('.cm-line', { hasText: text });
const shownLines = async (page: Page) => (await page.locator('.cm-content .cm-line').allTextContents()).filter((text) => text.trim() !== '');

async function openContract(page: Page) {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await treeItem(page, 'contract.md').click();
  await expect(line(page, 'Gamma line.')).toBeVisible();
}

/** Selects a whole line of the editor with the keyboard (Shift+Down from its start takes its break too). */
async function selectLine(page: Page, text: string, withBreak: boolean) {
  await line(page, text).click();
  await page.keyboard.press('Home');
  await page.keyboard.press(withBreak ? 'Shift+ArrowDown' : 'Shift+End');
}

const centre = async (locator: Locator) => {
  const box = (await locator.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

/** A point on the first characters of an editor line (a line box is as wide as the editor). */
const onText = async (locator: Locator) => {
  const box = (await locator.boundingBox())!;
  return { x: box.x + 20, y: box.y + box.height / 2 };
};

/** Presses at `from`, moves in steps to `to` (checking the page on the way) and releases there. */
async function drag(page: Page, from: { x: number; y: number }, to: { x: number; y: number }, whileOver?: () => Promise<void>) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 8, from.y + 2, { steps: 2 });
  await page.mouse.move(to.x, to.y, { steps: 10 });
  if (whileOver !== undefined) await whileOver();
  await page.mouse.up();
}

test('a selection dragged from the editor into the chat arrives in the omnibox as its text', async ({ page }) => {
  await openContract(page);
  await selectLine(page, 'Beta line.', false);
  await drag(page, await onText(line(page, 'Beta line.')), await centre(omnibox(page)), async () => {
    await expect(page.locator('#source-drag-preview')).toHaveText('Beta line.');
    await expect(page.locator('body')).toHaveClass(/source-drag-active/);
  });
  await expect(omnibox(page)).toHaveValue('Beta line.');
  await expect(omnibox(page)).toBeFocused();
  await expect(page.locator('#source-drag-preview')).toHaveCount(0);
  // The document is untouched.
  expect(await shownLines(page)).toEqual(['Alpha line.', 'Beta line.', 'Gamma line.']);
});

test('a selection moved within the editor lands at the drop caret, and a press without moving only places the caret', async ({ page }) => {
  await openContract(page);
  await selectLine(page, 'Alpha line.', true);
  // A press and release on the selection without moving starts no drag.
  const alpha = await onText(line(page, 'Alpha line.'));
  await page.mouse.click(alpha.x, alpha.y);
  await expect(page.locator('#source-drag-preview')).toHaveCount(0);
  expect(await page.evaluate(() => window.getSelection()?.toString() ?? '')).toBe('');

  await selectLine(page, 'Alpha line.', true);
  const last = page.locator('.cm-content .cm-line').last();
  const below = await centre(last);
  await drag(page, alpha, below, async () => {
    await expect(page.locator('.cm-section-drop-caret')).toHaveCount(1);
  });
  await expect(page.locator('.cm-section-drop-caret')).toHaveCount(0);
  await expect.poll(() => shownLines(page)).toEqual(['Beta line.', 'Gamma line.', 'Alpha line.']);
  await expect(page.locator('.cm-content')).toBeFocused();
});

test('a section dropped from the outline lands at the caret and is selected; a section gone meanwhile is refused', async ({ page }) => {
  await openContract(page);
  await treeItem(page, 'terms.md').getByRole('button', { name: 'Show sections' }).click();
  const section = treeItem(page, 'Terms');
  await expect(section).toBeVisible();

  const target = await centre(line(page, 'Gamma line.'));
  const end = { x: target.x + 200, y: target.y };
  await drag(page, await centre(section), end, async () => {
    await expect(page.locator('.cm-section-drop-caret')).toHaveCount(1);
  });
  await expect.poll(() => shownLines(page)).toEqual(['Alpha line.', 'Beta line.', 'Gamma line.', 'Terms', 'Rent is due monthly.']);
  expect(await page.evaluate(() => window.getSelection()?.toString() ?? '')).toContain('Rent is due monthly.');

  // The section is deleted on disk while it is being dragged: the drop tells so and inserts nothing.
  await drag(page, await centre(section), end, async () => {
    writeFileSync(path.join(workspace, 'terms.md'), '---\nid: doc_00000000d1a2\n---\n# Other\n\nMore.\n');
  });
  await expect(page.getByText('That section is no longer there.')).toBeVisible();
  expect(await shownLines(page)).toEqual(['Alpha line.', 'Beta line.', 'Gamma line.', 'Terms', 'Rent is due monthly.']);
});
