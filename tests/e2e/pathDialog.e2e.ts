import { expect, test, type Page } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The browser's own path dialog, with no scripted answers: the back end asks the page, the page lists
// folders from the home folder down, and the chosen folder becomes a workspace root. Save, export and
// table dialogs start in the document's folder, list it at once, and the written file is confirmed.

let home: string;
let backend: Backend;

test.beforeEach(async () => {
  home = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-home-'));
  mkdirSync(path.join(home, 'workspace', 'inbox'), { recursive: true });
  mkdirSync(path.join(home, 'work-old'));
  writeFileSync(path.join(home, 'workspace', 'plan.md'), '# Plan\n');
  backend = await startBackend(makeFolders(), 0, { env: { HOME: home, OSTREL_DIALOG_SCRIPT: '' } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(home, { recursive: true, force: true });
});

test('Open Folder shows the path dialog from home, completes a typed name and adds the folder', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await page.getByRole('button', { name: /Open Folder/ }).click();

  const dialog = page.getByRole('dialog', { name: 'Add a folder to the workspace' });
  const typed = dialog.getByRole('textbox', { name: 'Path' });
  await expect(typed).toHaveValue(`${home}/`);
  const listing = dialog.getByRole('list', { name: 'Folder contents' });
  await expect(listing.getByRole('button', { name: 'workspace/' })).toBeVisible();
  await expect(listing.getByRole('button')).toHaveCount(2);

  // A name that names nothing is refused in the dialog, which stays open.
  await typed.fill(`${home}/missing`);
  await dialog.getByRole('button', { name: 'Choose Folder' }).click();
  await expect(dialog.getByRole('alert')).toHaveText(`There is no folder at ${home}/missing.`);

  await typed.fill(`${home}/works`);
  await typed.press('Tab');
  await expect(typed).toHaveValue(`${home}/workspace/`);
  await expect(listing.getByRole('button', { name: 'inbox/' })).toBeVisible();
  await dialog.getByRole('button', { name: 'Choose Folder' }).click();

  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('treeitem', { name: 'plan.md', exact: true })).toBeVisible();
  const roots = (await invokeCommand(backend, 'list_workspace_roots')) as { path: string }[];
  expect(roots.map((root) => root.path)).toEqual([path.join(home, 'workspace')]);
});

test('Cancel in the path dialog adds nothing', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  // The page's event stream must be open for the back end to ask it.
  await expect(page.getByTestId('explorer').getByText('No folders in workspace')).toBeVisible();
  await page.getByRole('button', { name: /Open Folder/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Add a folder to the workspace' });
  await expect(dialog).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  expect(await invokeCommand(backend, 'list_workspace_roots')).toEqual([]);
});

/** Adds ~/workspace as a workspace root through the path dialog. */
async function addWorkspace(page: Page): Promise<string> {
  const workspace = path.join(home, 'workspace');
  await page.goto(await backend.pageAddress());
  await page.getByRole('button', { name: /Open Folder/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Add a folder to the workspace' });
  await dialog.getByRole('textbox', { name: 'Path' }).fill(`${workspace}/`);
  await dialog.getByRole('button', { name: 'Choose Folder' }).click();
  await expect(page.getByRole('treeitem', { name: 'plan.md', exact: true })).toBeVisible();
  return workspace;
}

test('a save dialog lists its folder at once and keeps the proposed name while moving into a folder', async ({ page }) => {
  const workspace = await addWorkspace(page);
  await page.locator(`[data-root="${workspace}"]`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'New Document', exact: true }).click();
  await page.locator('.cm-content').click();
  await page.keyboard.type('Hello.');
  await page.keyboard.press('Control+S');

  const dialog = page.getByRole('dialog', { name: 'Save Document' });
  const typed = dialog.getByRole('textbox', { name: 'Path' });
  await expect(typed).toHaveValue(`${workspace}/Untitled.md`);
  const listing = dialog.getByRole('list', { name: 'Folder contents' });
  await expect(listing.getByRole('button', { name: 'inbox/' })).toBeVisible();
  await expect(listing.getByRole('button', { name: 'plan.md' })).toBeVisible();

  await listing.getByRole('button', { name: 'inbox/' }).click();
  await expect(typed).toHaveValue(`${workspace}/inbox/Untitled.md`);
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => existsSync(path.join(workspace, 'inbox', 'Untitled.md'))).toBe(true);
  expect(readFileSync(path.join(workspace, 'inbox', 'Untitled.md'), 'utf8')).toContain('Hello.');
});

test('a draft whose first heading is its only title is proposed under that title', async ({ page }) => {
  const workspace = await addWorkspace(page);
  await page.locator(`[data-root="${workspace}"]`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'New Document', exact: true }).click();
  await page.locator('.cm-content').click();
  await page.keyboard.type('# Budget 2027');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Figures.');
  await page.keyboard.press('Control+S');

  const dialog = page.getByRole('dialog', { name: 'Save Document' });
  await expect(dialog.getByRole('textbox', { name: 'Path' })).toHaveValue(`${workspace}/Budget 2027.md`);
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  const saved = path.join(workspace, 'Budget 2027.md');
  await expect.poll(() => existsSync(saved)).toBe(true);
  expect(readFileSync(saved, 'utf8')).toMatch(/^---\n(?:.*\n)*title: Budget 2027\n(?:.*\n)*---\n/);
});

test('an export starts beside the document, lists that folder, and says where it wrote the file', async ({ page }) => {
  const workspace = await addWorkspace(page);
  await page.getByRole('treeitem', { name: 'plan.md', exact: true }).click();
  await expect(page.locator('.cm-line', { hasText: 'Plan' })).toBeVisible();
  await page.getByRole('button', { name: 'Export document', exact: true }).click();
  const exportDialog = page.getByRole('dialog', { name: 'Export Document' });
  await exportDialog.getByRole('button', { name: 'HTML', exact: true }).click();
  await exportDialog.getByRole('button', { name: 'Export', exact: true }).click();

  const dialog = page.getByRole('dialog', { name: 'Export as HTML' });
  const typed = dialog.getByRole('textbox', { name: 'Path' });
  await expect(typed).toHaveValue(`${workspace}/plan.html`);
  await expect(dialog.getByRole('list', { name: 'Folder contents' }).getByRole('button', { name: 'inbox/' })).toBeVisible();
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  const written = path.join(workspace, 'plan.html');
  await expect(page.getByText(`Exported to ${written}`)).toBeVisible();
  expect(readFileSync(written, 'utf8')).toContain('Plan');
});

test('a PDF export of characters no font has is written whole, and its warning shows beside the Exported toast', async ({ page }) => {
  // A Word symbol bullet (private use) and a code point of the last private use plane, beside text.
  writeFileSync(path.join(home, 'workspace', 'pasted.md'), '# Pasted\n\n\uF0B7 First point \u{10FFFD} drawn as boxes.\n');
  const workspace = await addWorkspace(page);
  await page.getByRole('treeitem', { name: 'pasted.md', exact: true }).click();
  await expect(page.locator('.cm-line', { hasText: 'First point' })).toBeVisible();
  await page.getByRole('button', { name: 'Export document', exact: true }).click();
  const exportDialog = page.getByRole('dialog', { name: 'Export Document' });
  await exportDialog.getByRole('button', { name: 'PDF', exact: true }).click();
  await exportDialog.getByRole('button', { name: 'Export', exact: true }).click();

  const dialog = page.getByRole('dialog', { name: 'Export as PDF' });
  await expect(dialog.getByRole('textbox', { name: 'Path' })).toHaveValue(`${workspace}/pasted.pdf`);
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  const written = path.join(workspace, 'pasted.pdf');
  await expect(page.getByText(`Exported to ${written}`)).toBeVisible();
  await expect(page.getByText('The characters U+F0B7 "\uF0B7" and U+10FFFD "\u{10FFFD}" could not be drawn and show as boxes')).toBeVisible();
  // The file is the PDF alone.
  expect(readFileSync(written).subarray(0, 5).toString('latin1')).toBe('%PDF-');
});

test('the table picker of the fill dialog starts beside the document, and a filled file says where it was written', async ({ page }) => {
  writeFileSync(path.join(home, 'workspace', 'offer.md'), 'Dear {{CLIENT_NAME}},\n');
  writeFileSync(path.join(home, 'workspace', 'clients.csv'), 'CLIENT_NAME\nAcme\n');
  const workspace = await addWorkspace(page);
  await page.getByRole('treeitem', { name: 'offer.md', exact: true }).click();
  await page.getByRole('button', { name: 'Fill placeholders' }).click();
  const fill = page.getByRole('dialog', { name: 'Fill placeholders' });
  await fill.getByRole('button', { name: 'From a CSV file' }).click();
  await fill.getByRole('button', { name: 'Choose a CSV file…' }).click();

  const picker = page.getByRole('dialog', { name: 'Choose a table' });
  await expect(picker.getByRole('textbox', { name: 'Path' })).toHaveValue(`${workspace}/`);
  await picker.getByRole('list', { name: 'Folder contents' }).getByRole('button', { name: 'clients.csv' }).click();
  await picker.getByRole('button', { name: 'Open', exact: true }).click();
  await expect(fill.getByText('clients.csv · 1 row')).toBeVisible();

  await fill.getByRole('button', { name: 'Enter values' }).click();
  await fill.getByPlaceholder('CLIENT_NAME').fill('Acme');
  await fill.getByRole('button', { name: 'Generate file' }).click();
  const created = path.join(workspace, 'offer — filled.md');
  await expect(page.getByText(`Created ${created}`)).toBeVisible();
  expect(readFileSync(created, 'utf8')).toContain('Dear Acme,');
});
