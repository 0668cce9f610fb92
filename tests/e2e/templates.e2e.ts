import { expect, test, type Page } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The document template library on a back end of its own: a template created, edited and saved in
// Settings, a save refused after the file changed on disk until the editor reloads it, a delete to
// the trash; and new documents started from templates through the Explorer's menu.

let scratch: string;
let workspace: string;
let dialogScript: string;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-templates-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace, { recursive: true });
  dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, '[]');
  // The trash of deleted templates lies beside the data folder, on the same file system.
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript, XDG_DATA_HOME: path.join(scratch, 'xdg-data') } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

const templatesFolder = () => path.join(backend.folders.dataDir, 'templates');

function scriptDialogs(...answers: (string | null)[]) {
  writeFileSync(dialogScript, JSON.stringify(answers.map((answer) => ({ path: answer }))));
}

async function openLibrary(page: Page) {
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('mode-chip')).toBeVisible();
  await page.keyboard.press('Control+Comma');
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Document Templates' }).click();
  await expect(page.getByTestId('templates-section')).toBeVisible();
}

async function replaceBody(page: Page, text: string) {
  const field = page.getByRole('textbox', { name: 'Template text' });
  await field.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

test('a template is created, edited and saved, refused after an outside change until reloaded, and deleted to the trash', async ({ page }) => {
  await openLibrary(page);
  const section = page.getByTestId('templates-section');
  // The starter playbooks are there, marked built-in; there are no document templates yet.
  await expect(section.getByRole('list', { name: 'Playbooks' }).getByRole('listitem').first()).toContainText('Built-in');
  await expect(section).toContainText('No document templates yet.');

  await section.getByRole('button', { name: 'New template' }).click();
  await page.getByRole('menuitem', { name: 'Document template' }).click();
  const form = page.getByRole('form', { name: 'New document template' });
  await expect(form.getByRole('button', { name: 'Create' })).toBeDisabled();
  await form.getByRole('textbox', { name: 'Name' }).fill('Engagement letter');
  await form.getByRole('button', { name: 'Create' }).click();

  const editor = page.getByTestId('template-editor');
  await expect(editor.getByRole('textbox', { name: 'Name' })).toHaveValue('Engagement letter');
  const save = editor.getByRole('button', { name: 'Save' });
  await expect(save).toBeDisabled();
  await replaceBody(page, 'Dear {{CLIENT_NAME}}, we start on {{START:date}}. {{CLIENT_NAME}} pays.');
  // The rail lists what the text holds.
  const rail = editor.getByRole('complementary', { name: 'Placeholders' });
  await expect(rail.getByRole('button', { name: 'CLIENT_NAME' })).toBeVisible();
  await expect(rail).toContainText('× 2');
  await expect(rail).toContainText('date');
  await editor.getByRole('combobox', { name: 'New documents as' }).selectOption('pdf');
  await save.click();
  await expect(editor.getByRole('button', { name: 'Saved ✓' })).toBeVisible();

  const [file] = readdirSync(templatesFolder()).filter((name) => !name.endsWith('.playbook.md'));
  expect(file).toBeDefined();
  const filePath = path.join(templatesFolder(), file!);
  await expect.poll(() => readFileSync(filePath, 'utf8')).toContain('Dear {{CLIENT_NAME}}, we start on {{START:date}}.');
  expect(readFileSync(filePath, 'utf8')).toContain('pdf');

  // Someone else changes the file; the next save is refused and the file is left as they wrote it.
  const outside = readFileSync(filePath, 'utf8').replace('we start on', 'we begin on');
  writeFileSync(filePath, outside);
  const later = new Date(Date.now() + 60_000);
  utimesSync(filePath, later, later);
  await editor.getByRole('textbox', { name: 'Description' }).fill('For new clients');
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect(editor.getByRole('alert')).toContainText('This template changed on disk since you opened it.');
  expect(readFileSync(filePath, 'utf8')).toBe(outside);

  // Reload with unsaved changes asks first; then the file on disk is shown and can be saved again.
  await editor.getByRole('button', { name: 'Reload' }).click();
  const ask = page.getByRole('alertdialog');
  await expect(ask).toContainText('Reload from disk?');
  await ask.getByRole('button', { name: 'Reload' }).click();
  await expect(editor.getByRole('alert')).toHaveCount(0);
  await expect(page.getByRole('textbox', { name: 'Template text' })).toContainText('we begin on');
  await expect(editor.getByRole('textbox', { name: 'Description' })).toHaveValue('');
  await editor.getByRole('textbox', { name: 'Description' }).fill('For new clients');
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect(editor.getByRole('button', { name: 'Saved ✓' })).toBeVisible();
  await expect.poll(() => readFileSync(filePath, 'utf8')).toContain('For new clients');
  expect(readFileSync(filePath, 'utf8')).toContain('we begin on');

  // Back in the list, the row shows the output badge and the description; Delete asks, then trashes.
  await editor.getByRole('button', { name: '← Document Templates' }).click();
  const row = section.getByRole('list', { name: 'Documents' }).getByRole('listitem');
  await expect(row).toHaveCount(1);
  await expect(row).toContainText('Engagement letter');
  await expect(row).toContainText('PDF');
  await expect(row).toContainText('For new clients');
  await row.getByRole('button', { name: 'Delete Engagement letter' }).click();
  const confirmation = page.getByRole('alertdialog', { name: 'Delete this template?' });
  await expect(confirmation).toContainText('"Engagement letter" moves to the trash.');
  await confirmation.getByRole('button', { name: 'Delete' }).click();
  await expect(section.getByRole('list', { name: 'Documents' })).toHaveCount(0);
  await expect(section).toContainText('No document templates yet.');
  expect(existsSync(filePath)).toBe(false);
  expect(readdirSync(path.join(scratch, 'xdg-data', 'Trash', 'files'))).toContain(file);
});

test('a built-in playbook is only viewed, with its format check, and "Duplicate to edit" opens an editable copy', async ({ page }) => {
  await openLibrary(page);
  const section = page.getByTestId('templates-section');
  const first = section.getByRole('list', { name: 'Playbooks' }).getByRole('listitem').first();
  await first.getByRole('button', { name: /^View / }).click();
  const editor = page.getByTestId('template-editor');
  await expect(editor).toContainText("A built-in template can't be changed. Duplicate it to make your own.");
  await expect(editor.getByTestId('playbook-status')).toContainText(/\d+ positions? · No format problems\./);
  await expect(editor.getByRole('button', { name: 'Save' })).toHaveCount(0);
  await expect(editor.getByRole('button', { name: 'Edit in editor' })).toHaveCount(0);
  await editor.getByRole('button', { name: 'Duplicate to edit' }).click();
  await expect(editor.getByRole('button', { name: 'Save' })).toBeVisible();
  await expect(editor).not.toContainText("A built-in template can't be changed.");
  await expect(editor.getByRole('textbox', { name: 'Name' })).toBeEditable();
});

test('the template editor\'s buttons keep their labels on one line, also in a narrow window', async ({ page }) => {
  await page.setViewportSize({ width: 1024, height: 760 });
  await openLibrary(page);
  const section = page.getByTestId('templates-section');
  await section.getByRole('list', { name: 'Playbooks' }).getByRole('listitem').first().getByRole('button', { name: /^View / }).click();
  const editor = page.getByTestId('template-editor');
  await editor.getByRole('button', { name: 'Duplicate to edit' }).click();
  await expect(editor.getByRole('button', { name: 'Save' })).toBeVisible();
  for (const name of ['← Document Templates', 'Show in File Manager', 'Edit in editor', 'Save']) {
    const lines = await editor.getByRole('button', { name, exact: true }).evaluate((button) => {
      const range = document.createRange();
      range.selectNodeContents(button);
      return new Set(Array.from(range.getClientRects(), (rect) => Math.round(rect.top))).size;
    });
    expect(lines, name).toBe(1);
  }
});

async function openWithWorkspace(page: Page) {
  await page.goto(await backend.pageAddress());
  const explorer = page.getByTestId('explorer');
  await expect(explorer.getByText('No folders in workspace')).toBeVisible();
  scriptDialogs(workspace);
  await explorer.getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(page.locator(`[data-root="${workspace}"]`)).toContainText('workspace');
}

async function newFromTemplateMenu(page: Page, name: string) {
  await page.locator(`[data-root="${workspace}"]`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'New from Template' }).click();
  await page.getByRole('menuitem', { name, exact: true }).click();
}

test('"New from Template" of a document template without placeholders opens a new unsaved document in the folder', async ({ page }) => {
  await invokeCommand(backend, 'doc_templates_create', { kind: 'document', name: 'Meeting minutes', body: '# Minutes\n\nPresent: everyone.\n' });
  await openWithWorkspace(page);
  await newFromTemplateMenu(page, 'Meeting minutes');
  await expect(page.locator('.cm-content')).toContainText('Present: everyone.');
  const tab = page.getByRole('tab', { name: /Meeting minutes/ });
  await expect(tab).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByTestId('window-title')).toContainText('Meeting minutes');
  // Unsaved until the user saves it; then it is a file in the folder with the template's text.
  const saved = path.join(workspace, 'Meeting minutes.md');
  scriptDialogs(saved);
  await page.keyboard.press('Control+S');
  await expect.poll(() => existsSync(saved) && readFileSync(saved, 'utf8')).toMatch(/^---\ntitle: Meeting minutes\n[\s\S]*---\n\n+# Minutes\n\nPresent: everyone\.\n$/);
});

test('"New from Template" of a PDF template without placeholders hands it to the fill dialog', async ({ page }) => {
  const created = (await invokeCommand(backend, 'doc_templates_create', { kind: 'document', name: 'Invoice', body: 'Total due.\n' })) as { id: string };
  const loaded = (await invokeCommand(backend, 'doc_templates_get', { id: created.id })) as { modified_ms: number };
  await invokeCommand(backend, 'doc_templates_save', { id: created.id, update: { name: 'Invoice', body: 'Total due.\n', description: null, output: 'pdf' }, expectedModifiedMs: loaded.modified_ms });
  await openWithWorkspace(page);
  const tabsBefore = await page.getByRole('tab').count();
  await newFromTemplateMenu(page, 'Invoice');
  const dialog = page.getByRole('dialog', { name: 'Fill placeholders' });
  await expect(dialog).toBeVisible();
  await expect(dialog).toContainText('From the template Invoice');
  expect(await page.getByRole('tab').count()).toBe(tabsBefore);
});

test('"Save as Document Template" from the top bar makes a template of the open document and opens it in the library', async ({ page }) => {
  await openWithWorkspace(page);
  await page.locator(`[data-root="${workspace}"]`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'New Document', exact: true }).click();
  const editor = page.locator('.cm-content');
  await expect(editor).toBeVisible();
  await editor.click();
  await page.keyboard.type('Dear {{CLIENT_NAME}},');
  const saved = path.join(workspace, 'welcome letter.md');
  scriptDialogs(saved);
  await page.keyboard.press('Control+S');
  await expect.poll(() => existsSync(saved)).toBe(true);

  // The New button of a document inside the workspace has its drop-down with the library's templates.
  await page.getByRole('button', { name: 'More ways to start a document' }).click();
  const startMenu = page.getByRole('menu', { name: 'More ways to start a document' });
  await expect(startMenu.getByRole('menuitem', { name: 'New Playbook' })).toBeVisible();
  await expect(startMenu.getByRole('menuitem', { name: 'Manage Templates…' })).toBeVisible();
  await page.keyboard.press('Escape');

  await page.getByRole('button', { name: 'More ways to save' }).click();
  await page.getByRole('menuitem', { name: 'Save as Document Template' }).click();
  await expect(page.getByText('Saved as a Document Template.')).toBeVisible();
  const templateEditor = page.getByTestId('template-editor');
  await expect(templateEditor.getByRole('textbox', { name: 'Name' })).toHaveValue('welcome letter');
  await expect(page.getByRole('textbox', { name: 'Template text' })).toContainText('Dear {{CLIENT_NAME}},');
  await expect(templateEditor.getByRole('complementary', { name: 'Placeholders' }).getByRole('button', { name: 'CLIENT_NAME' })).toBeVisible();
  const list = (await invokeCommand(backend, 'doc_templates_list')) as { name: string; kind: string }[];
  expect(list.filter((entry) => !entry.name.includes('Agreement') && entry.kind === 'document').map((entry) => entry.name)).toEqual(['welcome letter']);
});

test('"Generate Documents from This Table…" opens the picker for the table, and a template without placeholders is refused', async ({ page }) => {
  await invokeCommand(backend, 'doc_templates_create', { kind: 'document', name: 'Meeting minutes', body: '# Minutes\n' });
  writeFileSync(path.join(workspace, 'clients.csv'), 'CLIENT_NAME\nAda\n');
  await openWithWorkspace(page);
  await page.getByRole('treeitem', { name: 'clients.csv', exact: true }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Generate Documents from This Table…' }).click();
  const picker = page.getByRole('dialog', { name: 'Generate Documents from a Table' });
  await expect(picker).toContainText('One document per row of clients.csv. Choose the template to fill.');
  // A series takes a document template only: no playbooks are offered.
  await expect(picker.getByRole('list', { name: 'Playbooks' })).toHaveCount(0);
  const choice = picker.getByRole('button', { name: /Meeting minutes/ });
  await expect(choice).toBeFocused();
  await choice.click();
  await expect(picker).toHaveCount(0);
  await expect(page.getByText('This template has no placeholders to fill from a table.')).toBeVisible();
  await expect(page.getByRole('tab')).toHaveCount(0);
});

test('a new document saved for the first time gets a document id and the title of its first heading', async ({ page }) => {
  await openWithWorkspace(page);
  await page.locator(`[data-root="${workspace}"]`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'New Document', exact: true }).click();
  const editor = page.locator('.cm-content');
  await editor.click();
  await page.keyboard.type('# Quarterly plan\n\nFirst goals.');
  const saved = path.join(workspace, 'notes.md');
  scriptDialogs(saved);
  await page.keyboard.press('Control+S');
  await expect.poll(() => existsSync(saved)).toBe(true);
  const text = readFileSync(saved, 'utf8');
  expect(text).toMatch(/^---\ntitle: Quarterly plan\nid: doc_[0-9a-f]{12}\n---\n\n# Quarterly plan\n\nFirst goals\.$/);
  // The back end indexes the document under that same id.
  const id = /id: (doc_[0-9a-f]{12})/.exec(text)![1];
  await expect.poll(async () => ((await invokeCommand(backend, 'get_document_id', { filePath: saved })) as string | null)).toBe(id);
});

test('"New from Template" proposes a file name that is free in the folder, and the file is made under it', async ({ page }) => {
  await invokeCommand(backend, 'doc_templates_create', { kind: 'document', name: 'Offer', body: 'Dear {{CLIENT_NAME}},\n' });
  writeFileSync(path.join(workspace, 'Offer.md'), 'an older offer\n');
  await openWithWorkspace(page);
  await newFromTemplateMenu(page, 'Offer');
  const dialog = page.getByRole('dialog', { name: 'Fill placeholders' });
  await expect(dialog.getByRole('textbox', { name: 'File name' })).toHaveValue('Offer-2.md');
  await expect(dialog.getByText('A file with this name already exists.')).toHaveCount(0);
  await dialog.getByPlaceholder('CLIENT_NAME').fill('Acme');
  await dialog.getByRole('button', { name: 'Generate file' }).click();
  await expect(dialog).toBeHidden();
  await expect.poll(() => existsSync(path.join(workspace, 'Offer-2.md')) && readFileSync(path.join(workspace, 'Offer-2.md'), 'utf8')).toContain('Dear Acme,');
  expect(readFileSync(path.join(workspace, 'Offer.md'), 'utf8')).toBe('an older offer\n');
});
