import { expect, test } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The page's sync of the document index with a workspace folder after the back end was started
// again: a folder that does not index has none of its new files handed to `index_file`, so nothing
// is refused and nothing is warned of.

let scratch: string;
let workspace: string;
let dialogScript: string;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-sync-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace);
  dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

test('after a restart the sync asks nothing of a folder that does not index, and the console has no warning of it', async ({ page }) => {
  const files: Record<string, string> = {
    'kept.md': '---\nid: doc_0123456789d1\n---\n# Kept\n',
    ...Object.fromEntries(Array.from({ length: 26 }, (_, index) => [`no-id-${index}.md`, `# Note ${index} without an id\n`])),
    'rates.csv': 'name,rate\nAda,10\n',
    'notes.txt': 'Plain notes.\n',
  };
  for (const [name, text] of Object.entries(files)) writeFileSync(path.join(workspace, name), text);
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(page.getByRole('treeitem', { name: 'rates.csv', exact: true })).toBeVisible();

  await backend.kill();
  backend = await startBackend(backend.folders, backend.port, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
  const asked: string[] = [];
  const calls: string[] = [];
  const refused: string[] = [];
  const warnings: string[] = [];
  page.on('request', (request) => {
    const command = /\/ipc\/([a-z_]+)$/.exec(request.url())?.[1];
    if (command === undefined) return;
    calls.push(command);
    if (command === 'index_file') asked.push(path.basename(String(JSON.parse(request.postData() ?? '{}').filePath)));
  });
  page.on('response', (response) => {
    if (response.url().includes('/ipc/') && response.status() >= 400) refused.push(response.url());
  });
  page.on('console', (message) => {
    if (message.type() === 'warning' || message.type() === 'error') warnings.push(message.text());
  });
  await page.goto(await backend.pageAddress());
  // The sync reads the documents again once every file it asked for was answered.
  const syncEnded = () => {
    const at = calls.indexOf('sync_document_index');
    return at >= 0 && calls.slice(at + 1).includes('list_indexed_documents');
  };
  await expect.poll(syncEnded).toBe(true);
  await expect(page.getByRole('treeitem', { name: 'no-id-25.md', exact: true })).toBeVisible();
  expect(asked).toEqual([]);
  expect(refused).toEqual([]);
  expect(warnings.filter((text) => text.includes('[Sync]'))).toEqual([]);
  const log = path.join(backend.folders.dataDir, 'ostrel.log');
  expect(existsSync(log) ? readFileSync(log, 'utf8') : '').not.toContain('command index_file refused');
});
