import { expect, test, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, startBackend, type BackendFolders } from '../../tests/e2e/backend';

// The page's first start of a workspace beside the same calls from a script, in one run: a new
// back end on a new workspace of OSTREL_BENCH_NOTES notes without ids (1000 unless set) in a root
// with indexing on, the sync and one index_file per new note (which writes the note's id), each way
// three times in turns. Prints the medians, their ratio (goal: within 1.5) and how often the
// Explorer scanned the root from the page's sync until a few seconds after it (goal: once, for the
// settled changes of the ids written). Nothing is asserted about the times.
// OSTREL_BENCH_VERBOSE=1 also prints each page start's phases and the commands it called.

const NOTES = Number(process.env.OSTREL_BENCH_NOTES ?? '') > 0 ? Number(process.env.OSTREL_BENCH_NOTES) : 1000;
const RUNS = 3;
const VERBOSE = process.env.OSTREL_BENCH_VERBOSE === '1';

function makeWorkspace(notes: number): string {
  const root = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-first-start-'));
  for (let index = 0; index < notes; index += 1) {
    const folder = path.join(root, `area-${Math.floor(index / 50)}`);
    if (index % 50 === 0) mkdirSync(folder, { recursive: true });
    writeFileSync(
      path.join(folder, `doc-${index}.md`),
      `---\ntitle: Document ${index}\n---\n\n# Heading\n\n${'the party shall give written notice within days. '.repeat(25)}\n`,
    );
  }
  return root;
}

function freshFolders(root: string): BackendFolders {
  const folders = makeFolders();
  mkdirSync(folders.dataDir, { recursive: true });
  writeFileSync(path.join(folders.dataDir, 'settings.yaml'), `workspaces:\n  roots:\n    - path: ${JSON.stringify(root)}\n      indexing: true\n`);
  return folders;
}

const commandOf = (url: string) => decodeURIComponent(new URL(url).pathname.replace(/^\/ipc\//, ''));

async function scriptStart(): Promise<number> {
  const root = makeWorkspace(NOTES);
  const folders = freshFolders(root);
  const backend = await startBackend(folders);
  try {
    const start = performance.now();
    const sync = (await invokeCommand(backend, 'sync_document_index')) as { newFiles: string[] };
    for (const filePath of sync.newFiles) await invokeCommand(backend, 'index_file', { filePath, mintIfMissing: true });
    await invokeCommand(backend, 'list_indexed_documents');
    return performance.now() - start;
  } finally {
    await backend.stop();
    removeFolders(folders);
    rmSync(root, { recursive: true, force: true });
  }
}

/** From the page's sync request to the document list it reads after the last index_file; and the root scans. */
async function pageStart(page: Page): Promise<{ ms: number; scans: number }> {
  const root = makeWorkspace(NOTES);
  const folders = freshFolders(root);
  const backend = await startBackend(folders);
  try {
    let syncAt = 0;
    let syncedAt = 0;
    let indexed = 0;
    let listedAt = 0;
    let scans = 0;
    let expected = -1;
    const called = new Map<string, number>();
    page.on('request', (request) => {
      const command = commandOf(request.url());
      if (command === 'sync_document_index' && syncAt === 0) syncAt = performance.now();
      if (command === 'scan_files_for_root' && syncAt > 0) scans += 1;
      if (syncAt > 0 && listedAt === 0) called.set(command, (called.get(command) ?? 0) + 1);
    });
    page.on('response', async (response) => {
      const command = commandOf(response.url());
      if (command === 'sync_document_index' && expected < 0) {
        syncedAt = performance.now();
        expected = ((await response.json()) as { newFiles: string[] }).newFiles.length;
      }
      if (command === 'index_file') indexed += 1;
      if (command === 'list_indexed_documents' && expected >= 0 && indexed >= expected && listedAt === 0) listedAt = performance.now();
    });
    await page.goto(await backend.pageAddress());
    await expect.poll(() => listedAt, { timeout: 600_000 }).toBeGreaterThan(0);
    // The watcher reports the ids written a few seconds late; the Explorer's answers come after.
    await page.waitForTimeout(5_000);
    page.removeAllListeners('request');
    page.removeAllListeners('response');
    if (VERBOSE) {
      console.log(`page: sync ${(syncedAt - syncAt).toFixed(0)} ms, index calls and list ${(listedAt - syncedAt).toFixed(0)} ms`);
      console.log([...called.entries()].map(([name, count]) => `${name} ${count}`).join(', '));
    }
    return { ms: listedAt - syncAt, scans };
  } finally {
    await backend.stop();
    removeFolders(folders);
    rmSync(root, { recursive: true, force: true });
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

test('the page first start beside the same calls from a script', async ({ page }) => {
  test.setTimeout(1_200_000);
  const script: number[] = [];
  const paged: number[] = [];
  const scans: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    script.push(await scriptStart());
    const start = await pageStart(page);
    paged.push(start.ms);
    scans.push(start.scans);
  }
  const ratio = median(paged) / median(script);
  console.log(
    `first start, ${NOTES} notes: page ${median(paged).toFixed(0)} ms, script ${median(script).toFixed(0)} ms, ` +
      `ratio ${ratio.toFixed(2)} (goal 1.5); Explorer scans of the root from the sync on: ${scans.join(', ')}`,
  );
});
