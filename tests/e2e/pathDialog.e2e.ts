import { expect, test } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The browser's own path dialog, with no scripted answers: the back end asks the page, the page lists
// folders from the home folder down, and the chosen folder becomes a workspace root.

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
