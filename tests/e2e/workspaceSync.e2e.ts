import { expect, test } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The page's sync of the document index with a workspace folder after the back end was started
// again: which files it hands to `index_file`, and what the log says of a file it cannot index.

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

test('after a restart the sync indexes only the Markdown a folder without indexing can identify, and the log says why one is left out', async ({ page }) => {
  const files: Record<string, string> = {
    'kept.md': '---\nid: doc_0123456789d1\n---\n# Kept\n',
    'no-id.md': '# Without an id\n',
    'rates.csv': 'name,rate\nAda,10\n',
    'notes.txt': 'Plain notes.\n',
    'more.txt': 'More plain notes.\n',
  };
  for (const [name, text] of Object.entries(files)) writeFileSync(path.join(workspace, name), text);
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(page.getByRole('treeitem', { name: 'rates.csv', exact: true })).toBeVisible();

  await backend.kill();
  backend = await startBackend(backend.folders, backend.port, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
  const asked: string[] = [];
  const calls: string[] = [];
  page.on('request', (request) => {
    const command = /\/ipc\/([a-z_]+)$/.exec(request.url())?.[1];
    if (command === undefined) return;
    calls.push(command);
    if (command === 'index_file') asked.push(path.basename(String(JSON.parse(request.postData() ?? '{}').filePath)));
  });
  await page.goto(await backend.pageAddress());
  // The sync reads the documents again once every file it asks for was answered.
  const syncEnded = () => {
    const at = calls.indexOf('sync_document_index');
    return at >= 0 && calls.slice(at + 1).includes('list_indexed_documents');
  };
  await expect.poll(syncEnded).toBe(true);
  await expect.poll(() => asked.slice().sort()).toEqual(['kept.md', 'no-id.md']);

  const log = path.join(backend.folders.dataDir, 'ostrel.log');
  await expect.poll(() => existsSync(log) && readFileSync(log, 'utf8')).toContain(
    'command index_file refused: index_file: no frontmatter.id and no document_index entry, mint_if_missing=false …',
  );
  expect(readFileSync(log, 'utf8')).not.toContain('no-id.md');
});
