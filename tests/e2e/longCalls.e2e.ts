import { expect, test, type Page } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend } from './backend';
import { convertingChildren } from './conversionChildren';
import { omnibox } from './pageSteps';

// Calls never wait for one another: behind two conversions that never end, an export, a third
// conversion and a save each answer in their own time, and once the page is gone the two
// conversions' children are killed. The back end is the test flavour, whose conversion of a file
// named "stall-me..." never ends by itself.

let scratch: string;
let workspace: string;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-long-calls-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace);
  writeFileSync(path.join(workspace, 'note.md'), '# Note\n\nA line to export.\n');
  const dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }, { path: path.join(scratch, 'note.pdf') }]));
  backend = await startBackend(makeFolders(), 0, {
    env: { OSTREL_TEST_CONVERSION_STALL: 'stall-me', OSTREL_TEST_CONVERSION_STALL_LIMIT_MS: '3600000', OSTREL_DIALOG_SCRIPT: dialogScript },
  });
});

test.afterEach(async () => {
  await backend?.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

async function convert(page: Page, name: string, text: string): Promise<void> {
  const source = path.join(scratch, name);
  writeFileSync(source, `<p>${text}</p>`);
  openInRunningBackend(backend.folders, [source]);
  await expect(page.getByTestId('file-preview')).toBeVisible();
  await page.getByTestId('convert-call-to-action').getByRole('button', { name: 'Convert to Markdown' }).click();
}

const noteTab = (page: Page) => page.getByRole('tab', { name: /note\.md/ });

test('two conversions that never end hold up neither an export, nor a third conversion, nor a save', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await page.getByRole('treeitem', { name: 'note.md', exact: true }).click();
  await expect(page.locator('.cm-line', { hasText: 'A line to export.' })).toBeVisible();

  await convert(page, 'stall-me-1.html', 'Never converted.');
  await expect.poll(() => convertingChildren(backend.folders.dataDir).length).toBe(1);
  await convert(page, 'stall-me-2.html', 'Never converted either.');
  await expect.poll(() => convertingChildren(backend.folders.dataDir).length).toBe(2);

  await noteTab(page).click();
  await omnibox(page).fill('/export pdf');
  await omnibox(page).press('Enter');
  await expect.poll(() => existsSync(path.join(scratch, 'note.pdf'))).toBe(true);
  expect(readFileSync(path.join(scratch, 'note.pdf')).subarray(0, 5).toString('latin1')).toBe('%PDF-');

  await convert(page, 'ordinary.html', 'Converted at once.');
  await expect(page.getByText('Converted to ordinary.md')).toBeVisible();
  expect(readFileSync(path.join(scratch, 'ordinary.md'), 'utf8')).toContain('Converted at once.');

  await noteTab(page).click();
  await page.locator('.cm-line', { hasText: 'A line to export.' }).click();
  await page.keyboard.press('End');
  await page.keyboard.type(' Saved.');
  await page.keyboard.press('Control+s');
  await expect.poll(() => readFileSync(path.join(workspace, 'note.md'), 'utf8')).toContain('A line to export. Saved.');

  // All the while the two conversions went on; with their page gone, nobody waits for them.
  expect(convertingChildren(backend.folders.dataDir)).toHaveLength(2);
  await page.close();
  await expect.poll(() => convertingChildren(backend.folders.dataDir).length).toBe(0);
});
