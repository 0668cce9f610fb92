import { expect, test, type Locator, type Page } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend } from './backend';
import { fixmeWithout } from './backendCommands';

// The Explorer on a back end of its own: a workspace folder added through the (scripted) folder
// dialog, then files created, renamed, moved and deleted from the tree, with the disk and the open
// tabs following each step.

const EXPLORER_COMMANDS = [
  'list_workspace_roots',
  'pick_workspace_root',
  'scan_files_for_root',
  'scan_directories_for_root',
  'create_folder',
  'rename_file',
  'move_file',
  'move_to_trash',
  'pick_save_path',
  'save_document_file',
  'read_document_file',
  'index_file',
  'list_indexed_documents',
];

let scratch: string;
let workspace: string;
let dialogScript: string;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-explorer-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(path.join(workspace, 'inbox'), { recursive: true });
  writeFileSync(path.join(workspace, 'welcome.md'), '---\nid: doc_00000000e2e1\ntitle: Welcome\n---\n# Welcome\n\n## Second part\n');
  dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, '[]');
  // The trash of the moved-away files lies beside the workspace, on the same file system.
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript, XDG_DATA_HOME: path.join(scratch, 'xdg-data') } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

/** The answers the next file dialogs give, in order. */
function scriptDialogs(...answers: (string | null)[]) {
  writeFileSync(dialogScript, JSON.stringify(answers.map((answer) => ({ path: answer }))));
}

const treeItem = (page: Page, name: string) => page.getByRole('treeitem', { name, exact: true });
const rootHeader = (page: Page) => page.locator(`[data-root="${workspace}"]`);

async function openWithWorkspace(page: Page) {
  await page.goto(await backend.pageAddress());
  await fixmeWithout(page, EXPLORER_COMMANDS);
  const explorer = page.getByTestId('explorer');
  await expect(explorer.getByText('No folders in workspace')).toBeVisible();
  scriptDialogs(workspace);
  await explorer.getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(rootHeader(page)).toContainText('workspace');
  await expect(treeItem(page, 'welcome.md')).toBeVisible();
  await expect(treeItem(page, 'inbox')).toBeVisible();
}

async function menuAction(page: Page, row: Locator, action: string) {
  await row.click({ button: 'right' });
  await page.getByRole('menuitem', { name: action, exact: true }).click();
}

test('a file is created, renamed, moved and deleted from the Explorer, and the disk and the tabs follow', async ({ page }) => {
  await openWithWorkspace(page);

  // Create: a new document in the folder, saved under the name the save dialog gives.
  await menuAction(page, treeItem(page, 'inbox'), 'New Document');
  const editor = page.locator('.cm-content');
  await expect(editor).toBeVisible();
  await editor.click();
  await page.keyboard.type('Drafted in the inbox.');
  const created = path.join(workspace, 'inbox', 'plan.md');
  scriptDialogs(created);
  await page.keyboard.press('Control+S');
  await expect.poll(() => existsSync(created) && readFileSync(created, 'utf8')).toContain('Drafted in the inbox.');
  await expect(page.getByRole('tab', { name: /plan\.md/ })).toHaveAttribute('aria-selected', 'true');
  // The saved document is revealed in its folder.
  await expect(treeItem(page, 'inbox')).toHaveAttribute('aria-expanded', 'true');
  await expect(treeItem(page, 'plan.md')).toBeVisible();

  // Rename: the refused names first, then a good one.
  await menuAction(page, treeItem(page, 'plan.md'), 'Rename');
  const renameDialog = page.getByRole('dialog', { name: 'Rename' });
  const field = renameDialog.getByRole('textbox');
  await field.fill('../escape.md');
  await field.press('Enter');
  await expect(renameDialog.getByRole('alert')).toContainText('"/"');
  await field.fill('..');
  await field.press('Enter');
  await expect(renameDialog.getByRole('alert')).toBeVisible();
  await field.fill('roadmap.md');
  await field.press('Enter');
  const renamed = path.join(workspace, 'inbox', 'roadmap.md');
  await expect.poll(() => existsSync(renamed)).toBe(true);
  expect(existsSync(created)).toBe(false);
  expect(existsSync(path.join(workspace, 'escape.md'))).toBe(false);
  await expect(page.getByRole('tab', { name: /roadmap\.md/ })).toBeVisible();
  await expect(page.getByRole('tab', { name: /plan\.md/ })).toHaveCount(0);
  await expect(treeItem(page, 'roadmap.md')).toBeVisible();

  // Move: dragged with the pointer onto the root header.
  const source = treeItem(page, 'roadmap.md');
  const target = rootHeader(page);
  const from = (await source.boundingBox())!;
  const to = (await target.boundingBox())!;
  await page.mouse.move(from.x + 20, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + 30, from.y + from.height / 2, { steps: 3 });
  await expect(page.locator('#drag-preview')).toContainText('roadmap.md');
  await page.mouse.move(to.x + 40, to.y + to.height / 2, { steps: 8 });
  await page.mouse.up();
  const moved = path.join(workspace, 'roadmap.md');
  await expect.poll(() => existsSync(moved)).toBe(true);
  expect(existsSync(renamed)).toBe(false);
  await expect(page.getByRole('tab', { name: /roadmap\.md/ })).toHaveAttribute('title', moved);

  // Delete: after the confirmation the file is in the trash and its tab is gone.
  const movedRow = page.locator(`[role="treeitem"][data-path="${moved}"]`);
  await expect(movedRow).toBeVisible();
  await expect(page.locator(`[role="treeitem"][data-path="${renamed}"]`)).toHaveCount(0);
  await menuAction(page, movedRow, 'Delete');
  const confirmation = page.getByRole('alertdialog', { name: 'Delete "roadmap.md"?' });
  await expect(confirmation).toContainText('Move to trash?');
  await confirmation.getByRole('button', { name: 'Delete' }).click();
  await expect.poll(() => existsSync(moved)).toBe(false);
  await expect(page.getByRole('tab', { name: /roadmap\.md/ })).toHaveCount(0);
  await expect(treeItem(page, 'roadmap.md')).toHaveCount(0);
});

test('deleting a file with unsaved edits in its tab says that the edits will be lost', async ({ page }) => {
  await openWithWorkspace(page);
  await treeItem(page, 'welcome.md').dblclick();
  const editor = page.locator('.cm-content');
  await expect(editor).toContainText('Second part');
  await editor.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('Not saved yet.');
  await expect(page.getByTestId('status-dirty')).toBeVisible();

  await menuAction(page, treeItem(page, 'welcome.md'), 'Delete');
  const confirmation = page.getByRole('alertdialog', { name: 'Delete "welcome.md"?' });
  await expect(confirmation).toContainText('Its unsaved changes will be lost.');
  await confirmation.getByRole('button', { name: 'Cancel' }).click();
  expect(existsSync(path.join(workspace, 'welcome.md'))).toBe(true);
  await expect(editor).toContainText('Not saved yet.');
});

test('the tree follows the disk, keeps expanded folders across a reload and shows outlines', async ({ page }) => {
  await openWithWorkspace(page);

  // A folder made from the root's menu, expanded, survives a reload expanded.
  await menuAction(page, rootHeader(page), 'New Folder');
  const folderDialog = page.getByRole('dialog', { name: 'New Folder' });
  await folderDialog.getByRole('textbox').fill('  Projects:  2026 ');
  await folderDialog.getByRole('textbox').press('Enter');
  await expect.poll(() => existsSync(path.join(workspace, 'Projects 2026'))).toBe(true);
  await treeItem(page, 'Projects 2026').click();
  await expect(treeItem(page, 'Projects 2026')).toHaveAttribute('aria-expanded', 'true');

  // A file written by another program appears without any action in the page.
  writeFileSync(path.join(workspace, 'Projects 2026', 'outside.md'), '# Outside\n');
  await expect(treeItem(page, 'outside.md')).toBeVisible();

  // The root's section stays open across the reload, and the folders inside keep their state.
  await page.reload();
  await expect(rootHeader(page)).toHaveAttribute('aria-expanded', 'true');
  await expect(treeItem(page, 'Projects 2026')).toHaveAttribute('aria-expanded', 'true');
  await expect(treeItem(page, 'outside.md')).toBeVisible();

  // The sections of a Markdown file.
  await fixmeWithout(page, ['get_document_outline']);
  await treeItem(page, 'welcome.md').getByRole('button', { name: 'Show sections' }).click();
  await expect(treeItem(page, 'Second part')).toBeVisible();
});

test('a root removed from disk is shown unavailable with one warning, not one per rescan', async ({ page }) => {
  await openWithWorkspace(page);
  const rescan = () => page.evaluate(() => window.dispatchEvent(new CustomEvent('ostrel:workspace-changed', { detail: {} })));
  rmSync(workspace, { recursive: true, force: true });
  await rescan();
  await expect(rootHeader(page)).toContainText('(unavailable)');
  const warning = page.getByText('Folder "workspace" is no longer accessible');
  await expect(warning).toHaveCount(1);
  await rescan();
  await rescan();
  await expect(rootHeader(page)).toContainText('(unavailable)');
  await expect(warning).toHaveCount(1);
  await expect(treeItem(page, 'welcome.md')).toHaveCount(0);
});

test("the welcome screen's Open Folder adds the root and opens its section", async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await fixmeWithout(page, EXPLORER_COMMANDS);
  await expect(page.getByTestId('explorer').getByText('No folders in workspace')).toBeVisible();
  scriptDialogs(workspace);
  await page.getByTestId('empty-state').getByRole('button', { name: /Open Folder/ }).click();
  await expect(rootHeader(page)).toHaveAttribute('aria-expanded', 'true');
  await expect(treeItem(page, 'welcome.md')).toBeVisible();
  await expect(page.getByTestId('explorer').getByText('No folders in workspace')).toHaveCount(0);
});

test('a double click opens the file it began on while Open Files grows under the pointer', async ({ page }) => {
  for (const name of ['big.md', 'roadmap.md']) writeFileSync(path.join(workspace, name), `# ${name}\n`);
  await openWithWorkspace(page);
  openInRunningBackend(backend.folders, [path.join(workspace, 'welcome.md')]);
  await expect(page.getByRole('tab', { name: /welcome\.md/ })).toBeVisible();

  // Two clicks paced as a person's: the first opens a preview row in Open Files, which moves the tree.
  const box = (await treeItem(page, 'big.md').boundingBox())!;
  await page.mouse.move(box.x + 30, box.y + box.height / 2);
  await page.mouse.down({ clickCount: 1 });
  await page.mouse.up({ clickCount: 1 });
  await page.waitForTimeout(180);
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.up({ clickCount: 2 });

  await expect(page.getByRole('tab', { name: /big\.md/ })).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByRole('tab')).toHaveCount(2);
  await expect(page.locator('.cm-content')).toContainText('big.md');
});
