import { expect, test, type Page } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The top bar's own buttons and menus, and the window's commands a user reaches from the page:
// Export, the manual, the help commands, the title's menu, Fill Placeholders by its key; and the
// editor's hidden line that measures text in the font the document is drawn in.

let scratch: string;
let workspace: string;
let dialogScript: string;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-topbar-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace);
  writeFileSync(path.join(workspace, 'offer.md'), '# Offer for {{CLIENT_NAME}}\n\nDear {{CLIENT_NAME}}, welcome.\n');
  dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  // The trash of a deleted file lies beside the workspace, on the same file system.
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript, XDG_DATA_HOME: path.join(scratch, 'xdg-data') } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

const line = (page: Page, text: string) => page.locator('.cm-line', { hasText: text });

async function openOffer(page: Page): Promise<void> {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await page.getByRole('treeitem', { name: 'offer.md', exact: true }).click();
  await expect(line(page, 'Dear {{CLIENT_NAME}}, welcome.')).toBeVisible();
}

test('the Export button opens the export dialog, and Documentation opens the manual and closes it again', async ({ page }) => {
  await openOffer(page);
  await page.getByRole('button', { name: 'Export document', exact: true }).click();
  const exportDialog = page.getByRole('dialog', { name: 'Export Document' });
  await expect(exportDialog).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(exportDialog).toBeHidden();

  const documentation = page.getByRole('button', { name: 'Documentation', exact: true });
  await expect(documentation).toHaveAttribute('aria-pressed', 'false');
  await documentation.click();
  await expect(page.getByTestId('docs-tab')).toBeVisible();
  // A manual tab shows no document: no Export there.
  await expect(page.getByRole('button', { name: 'Export document', exact: true })).toHaveCount(0);
  const close = page.getByRole('button', { name: 'Close documentation', exact: true });
  await expect(close).toHaveAttribute('aria-pressed', 'true');
  await close.click();
  await expect(page.getByTestId('docs-tab')).toHaveCount(0);
  await expect(line(page, 'Dear {{CLIENT_NAME}}, welcome.')).toBeVisible();
});

test('the title menu holds the Explorer\'s menu of the shown file, whose Rename and Delete act on that file', async ({ page }) => {
  writeFileSync(path.join(workspace, 'rates.csv'), 'name,rate\nAda,10\n');
  await openOffer(page);
  const title = page.getByTestId('window-title');
  const menu = page.getByRole('menu', { name: 'Document' });
  const markdown = ['Close', 'Copy Path', 'Rename', 'Show in File Manager', 'Playbook Check…', 'Summarize', 'Risk Assessment', 'Extract Key Points', 'Delete'];
  const table = ['Close', 'Copy Path', 'Generate Documents from This Table…', 'Rename', 'Show in File Manager', 'Delete'];
  for (const [file, items] of [['offer.md', markdown], ['rates.csv', table]] as const) {
    await page.getByRole('treeitem', { name: file, exact: true }).click();
    await expect(title).toContainText(file.replace(/\.md$/, ''));
    await title.click({ button: 'right' });
    await expect(menu.getByRole('menuitem')).toHaveText(items.map((item) => new RegExp(`^${item.replace(/[.?*+()]/g, '\\$&')}`)));
    await page.keyboard.press('Escape');
    await expect(menu).toBeHidden();
  }

  await page.getByRole('treeitem', { name: 'offer.md', exact: true }).click();
  await title.click({ button: 'right' });
  await menu.getByRole('menuitem', { name: 'Rename', exact: true }).click();
  const rename = page.getByRole('dialog', { name: 'Rename' });
  await rename.getByRole('textbox').fill('proposal.md');
  await rename.getByRole('textbox').press('Enter');
  const renamed = path.join(workspace, 'proposal.md');
  await expect.poll(() => existsSync(renamed)).toBe(true);
  expect(existsSync(path.join(workspace, 'offer.md'))).toBe(false);
  expect(readFileSync(renamed, 'utf8')).toContain('Dear {{CLIENT_NAME}}, welcome.');
  await expect(page.getByRole('tab', { name: /proposal\.md/ })).toHaveAttribute('aria-selected', 'true');

  await title.click({ button: 'right' });
  await menu.getByRole('menuitem', { name: 'Delete', exact: true }).click();
  await page.getByRole('alertdialog', { name: 'Delete "proposal.md"?' }).getByRole('button', { name: 'Delete', exact: true }).click();
  await expect.poll(() => existsSync(renamed)).toBe(false);
  await expect(page.getByRole('tab', { name: /proposal\.md/ })).toHaveCount(0);
});

test('the help menu opens the support form for a problem or an idea, and the open menu reopens a closed tab', async ({ page }) => {
  await openOffer(page);
  const reportType = page.getByTestId('support-form').getByRole('group', { name: 'Report type' });
  for (const [item, kind] of [['Report a Problem…', 'Problem'], ['Suggest an Idea…', 'Idea']] as const) {
    await page.getByRole('button', { name: 'More help', exact: true }).click();
    await page.getByRole('menuitem', { name: item }).click();
    await expect(reportType.getByRole('button', { name: kind, exact: true })).toHaveAttribute('aria-pressed', 'true');
  }
  await page.getByRole('tab', { name: /offer\.md/ }).click();

  await page.getByRole('tab', { name: /offer\.md/ }).getByRole('button', { name: 'Close offer.md' }).click();
  await expect(page.getByRole('tab', { name: /offer\.md/ })).toHaveCount(0);
  await page.getByRole('button', { name: 'More ways to open', exact: true }).click();
  await page.getByRole('menuitem', { name: /Reopen Closed Tab/ }).click();
  await expect(page.getByRole('tab', { name: /offer\.md/ })).toHaveAttribute('aria-selected', 'true');
});

test('Ctrl+Shift+P opens the fill dialog with the text as it is in the editor, unsaved lines included', async ({ page }) => {
  await openOffer(page);
  await line(page, 'Dear {{CLIENT_NAME}}, welcome.').click();
  await page.keyboard.press('End');
  await page.keyboard.type(' See you in {{CITY}}.');
  await expect(line(page, 'See you in')).toHaveText('Dear {{CLIENT_NAME}}, welcome. See you in {{CITY}}.');
  await page.keyboard.press('Control+Shift+P');
  const dialog = page.getByRole('dialog', { name: 'Fill placeholders' });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByText('CLIENT_NAME', { exact: true })).toBeVisible();
  await expect(dialog.getByText('CITY', { exact: true })).toBeVisible();
});

test('the editor measures text on a probe line of its own that carries the content’s font', async ({ page }) => {
  await openOffer(page);
  const probe = page.locator('.cm-editor > .cm-textMetricsProbe');
  await expect(probe).toHaveCount(1);
  await expect(probe.locator('.cm-line')).toHaveText('abc def ghi jkl mno pqr stu');
  await expect(probe).toBeHidden();
  const fonts = () =>
    page.evaluate(() => {
      const content = getComputedStyle(document.querySelector('.cm-content')!);
      const probeLine = getComputedStyle(document.querySelector('.cm-textMetricsProbe .cm-line')!);
      return { content: `${content.fontFamily} ${content.fontSize} ${content.lineHeight}`, probe: `${probeLine.fontFamily} ${probeLine.fontSize} ${probeLine.lineHeight}` };
    });
  await expect.poll(async () => {
    const { content, probe: probeFont } = await fonts();
    return probeFont === content;
  }).toBe(true);
});
