import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend } from './backend';

// Another program's change to an open file is never overwritten unasked. Whichever way a tab went
// away and came back (a switch, a walk through other tabs, a draft, Ostrel restarted meanwhile), a
// clean tab shows the file as it is on disk now, and a save of text edited from an older version asks
// first ("File Changed") and leaves the other program's text on disk until the user decides. A tab
// left open in a watched folder takes the change in at once when it is clean (caret and scroll
// kept), and says so at once when it holds unsaved text.

let scratch: string;
let dialogScript: string;
let backend: Backend;

const backendOptions = () => ({ env: { OSTREL_DIALOG_SCRIPT: dialogScript } });

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-outside-'));
  dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, '[]');
  backend = await startBackend(makeFolders(), 0, backendOptions());
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

const NOTES = { 'note.md': 'doc_00000000f001', 'other.md': 'doc_00000000f002', 'third.md': 'doc_00000000f003' } as const;

function writeNote(name: keyof typeof NOTES, body: string): string {
  const file = path.join(scratch, name);
  writeFileSync(file, `---\nid: ${NOTES[name]}\n---\n${body}`);
  return file;
}

/** Changes a file as another program would: a line appended to what is on disk. */
function appendOutside(file: string, line: string): void {
  writeFileSync(file, `${readFileSync(file, 'utf8')}${line}\n`);
}

const tab = (page: Page, name: string) => page.getByRole('tab', { name: new RegExp(name.replace('.', '\\.')) });
const content = (page: Page) => page.locator('.cm-content');

/** Opens the files as tabs, one after the other, through a second launch; the first ends up selected. */
async function openTabs(page: Page, files: readonly string[]): Promise<void> {
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  for (const file of files) {
    openInRunningBackend(backend.folders, [file]);
    await expect(tab(page, path.basename(file))).toHaveAttribute('aria-selected', 'true');
  }
  await showTab(page, 'note.md');
}

async function showTab(page: Page, name: string): Promise<void> {
  await tab(page, name).click();
  await expect(tab(page, name)).toHaveAttribute('aria-selected', 'true');
}

async function typeAtEnd(page: Page, text: string): Promise<void> {
  await content(page).click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

async function restartBackend(): Promise<void> {
  backend = await startBackend(backend.folders, backend.port, backendOptions());
}

/** A way the note's tab goes away (`leave`) and comes back (`back`); the file is changed in between. */
interface Way {
  readonly name: string;
  leave(page: Page): Promise<void>;
  back(page: Page): Promise<void>;
}

const WAYS: readonly Way[] = [
  {
    name: 'a switch to another tab and back',
    leave: (page) => showTab(page, 'other.md'),
    back: (page) => showTab(page, 'note.md'),
  },
  {
    name: 'a walk through two other tabs',
    leave: async (page) => {
      await showTab(page, 'other.md');
      await showTab(page, 'third.md');
    },
    back: async (page) => {
      await showTab(page, 'other.md');
      await showTab(page, 'note.md');
    },
  },
  {
    name: 'a draft opened in between',
    leave: async (page) => {
      await page.keyboard.press('Control+N');
      await expect(content(page)).toBeFocused();
      await page.keyboard.type('A draft.');
    },
    back: (page) => showTab(page, 'note.md'),
  },
  {
    name: 'Ostrel restarted while the tab was away',
    leave: async (page) => {
      await showTab(page, 'other.md');
      await backend.kill();
    },
    // The tab is shown while Ostrel is away, and loads once it is back.
    back: async (page) => {
      await tab(page, 'note.md').click();
      await expect(page.getByTestId('editor').getByRole('alert')).toContainText('Error:');
      await restartBackend();
      await expect(page.getByTestId('connection-banner')).toHaveCount(0, { timeout: 60_000 });
    },
  },
];

for (const way of WAYS) {
  test(`after ${way.name}, a clean tab shows the other program's line and saves with it`, async ({ page }) => {
    const note = writeNote('note.md', 'Original.\n');
    await openTabs(page, [note, writeNote('other.md', 'Other.\n'), writeNote('third.md', 'Third.\n')]);
    await expect(content(page)).toContainText('Original.');

    await way.leave(page);
    appendOutside(note, 'Their line.');
    await way.back(page);
    await expect(content(page)).toContainText('Their line.');

    await typeAtEnd(page, 'Mine.');
    await page.keyboard.press('Control+S');
    await expect.poll(() => readFileSync(note, 'utf8')).toContain('Mine.');
    expect(readFileSync(note, 'utf8')).toContain('Original.\nTheir line.\n');
    await expect(page.getByRole('alertdialog', { name: 'File Changed' })).toHaveCount(0);
  });

  test(`after ${way.name}, saving unsaved text asks first and keeps the other program's line until told`, async ({ page }) => {
    const note = writeNote('note.md', 'Original.\n');
    await openTabs(page, [note, writeNote('other.md', 'Other.\n'), writeNote('third.md', 'Third.\n')]);
    await typeAtEnd(page, 'Mine.');

    await way.leave(page);
    appendOutside(note, 'Their line.');
    const theirs = readFileSync(note, 'utf8');
    await way.back(page);
    await expect(content(page)).toContainText('Mine.');

    await page.keyboard.press('Control+S');
    const dialog = page.getByRole('alertdialog', { name: 'File Changed' });
    await expect(dialog).toContainText('This file was modified outside the editor. What would you like to do?');
    expect(readFileSync(note, 'utf8')).toBe(theirs);

    await dialog.getByRole('button', { name: 'Reload from disk' }).click();
    await expect(content(page)).toContainText('Their line.');
    await expect(content(page)).not.toContainText('Mine.');
    expect(readFileSync(note, 'utf8')).toBe(theirs);
  });
}

test('a draft saved as a file asks before its next save overwrites a change made to that file', async ({ page }) => {
  const other = writeNote('other.md', 'Other.\n');
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(backend.folders, [other]);
  await expect(tab(page, 'other.md')).toHaveAttribute('aria-selected', 'true');

  await page.keyboard.press('Control+N');
  await expect(content(page)).toBeFocused();
  await page.keyboard.type('First words.');
  const saved = path.join(scratch, 'kept.md');
  writeFileSync(dialogScript, JSON.stringify([{ path: saved }]));
  await page.keyboard.press('Control+S');
  await expect(tab(page, 'kept.md')).toHaveAttribute('aria-selected', 'true');
  await expect.poll(() => readFileSync(saved, 'utf8')).toContain('First words.');

  await typeAtEnd(page, ' Mine.');
  await showTab(page, 'other.md');
  appendOutside(saved, 'Their line.');
  const theirs = readFileSync(saved, 'utf8');
  await showTab(page, 'kept.md');
  await page.keyboard.press('Control+S');
  const dialog = page.getByRole('alertdialog', { name: 'File Changed' });
  await expect(dialog).toBeVisible();
  expect(readFileSync(saved, 'utf8')).toBe(theirs);

  // Keeping one's changes is the user's own choice: only then is the file replaced.
  await dialog.getByRole('button', { name: 'Keep my changes' }).click();
  await expect.poll(() => readFileSync(saved, 'utf8')).toContain('First words. Mine.');
  expect(readFileSync(saved, 'utf8')).not.toContain('Their line.');
});

test.describe('a table of 1,000 rows rewritten on disk while its tab is open', () => {
  const table = (changed: boolean) =>
    `id,name\n${Array.from({ length: 1000 }, (_, index) => `${index + 1},${changed && index === 0 ? 'rewritten' : `row ${index + 1}`}`).join('\n')}\n`;

  test('an edit saved afterwards asks first, and the rewrite stays on disk', async ({ page }) => {
    const file = path.join(scratch, 'rows.csv');
    writeFileSync(file, table(false));
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    openInRunningBackend(backend.folders, [file]);
    const grid = page.getByTestId('csv-view');
    await expect(grid.getByRole('gridcell', { name: 'row 2', exact: true })).toBeVisible();

    writeFileSync(file, table(true));
    await grid.getByRole('gridcell', { name: 'row 2', exact: true }).dblclick();
    await page.keyboard.type('mine');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+S');
    const dialog = page.getByRole('alertdialog', { name: 'File Changed' });
    await expect(dialog).toBeVisible();
    expect(readFileSync(file, 'utf8')).toBe(table(true));

    await dialog.getByRole('button', { name: 'Reload from disk' }).click();
    await expect(grid.getByRole('gridcell', { name: 'rewritten', exact: true })).toBeVisible();
    await expect(grid.getByRole('gridcell', { name: 'mine', exact: true })).toHaveCount(0);
  });

  test('a clean tab shows the rewrite once it is back from another tab, and saves over it only what was typed', async ({ page }) => {
    const file = path.join(scratch, 'rows.csv');
    writeFileSync(file, table(false));
    const other = writeNote('other.md', 'Other.\n');
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    openInRunningBackend(backend.folders, [other]);
    await expect(tab(page, 'other.md')).toHaveAttribute('aria-selected', 'true');
    openInRunningBackend(backend.folders, [file]);
    const grid = page.getByTestId('csv-view');
    await expect(grid.getByRole('gridcell', { name: 'row 1', exact: true })).toBeVisible();

    await showTab(page, 'other.md');
    writeFileSync(file, table(true));
    await showTab(page, 'rows.csv');
    await expect(grid.getByRole('gridcell', { name: 'rewritten', exact: true })).toBeVisible();

    await grid.getByRole('gridcell', { name: 'row 2', exact: true }).dblclick();
    await page.keyboard.type('mine');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+S');
    await expect.poll(() => readFileSync(file, 'utf8')).toBe(table(true).replace('2,row 2\n', '2,mine\n'));
  });
});

test.describe('a tab left open in a watched folder while another program changes its file', () => {
  /** Opens `file` in a page whose workspace holds the scratch folder, so that the folder watcher follows it. */
  async function openWatched(page: Page, file: string): Promise<void> {
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    writeFileSync(dialogScript, JSON.stringify([{ path: scratch }]));
    await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
    await expect(page.locator(`[data-root="${scratch}"]`)).toBeVisible();
    openInRunningBackend(backend.folders, [file]);
    await expect(tab(page, path.basename(file))).toHaveAttribute('aria-selected', 'true');
  }

  test('a clean tab takes the change in where it stands: the caret stays at its words and the scroll place stays', async ({ page }) => {
    const lines = Array.from({ length: 200 }, (_, index) => `Line ${index + 1}.`);
    const note = writeNote('note.md', `${lines.join('\n')}\n`);
    await openWatched(page, note);
    const scroller = page.locator('.cm-scroller');
    await content(page).click();
    await page.keyboard.press('Control+Home');
    for (let line = 1; line < 100; line += 1) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('End');
    const scrollTop = await scroller.evaluate((element) => element.scrollTop);
    expect(scrollTop).toBeGreaterThan(0);

    // The other program writes a line above the caret and one at the end.
    writeFileSync(note, readFileSync(note, 'utf8').replace('Line 50.\n', 'Line 50.\nTheirs above.\n').concat('Theirs below.\n'));
    await expect(content(page)).toContainText('Theirs above.');
    await expect(page.getByTestId('changed-on-disk')).toHaveCount(0);
    expect(Math.abs((await scroller.evaluate((element) => element.scrollTop)) - scrollTop)).toBeLessThanOrEqual(24);

    await page.keyboard.type(' Mine.');
    await page.keyboard.press('Control+S');
    await expect.poll(() => readFileSync(note, 'utf8')).toContain('Line 100. Mine.\n');
    expect(readFileSync(note, 'utf8')).toContain('Line 50.\nTheirs above.\n');
    expect(readFileSync(note, 'utf8')).toContain('Line 200.\nTheirs below.\n');
    await expect(page.getByRole('alertdialog', { name: 'File Changed' })).toHaveCount(0);
  });

  test('a clean table takes a rewrite in while it is shown', async ({ page }) => {
    const file = path.join(scratch, 'rows.csv');
    writeFileSync(file, 'id,name\n1,first\n2,second\n');
    await openWatched(page, file);
    const grid = page.getByTestId('csv-view');
    await expect(grid.getByRole('gridcell', { name: 'first', exact: true })).toBeVisible();
    writeFileSync(file, 'id,name\n1,rewritten\n2,second\n');
    await expect(grid.getByRole('gridcell', { name: 'rewritten', exact: true })).toBeVisible();
    await expect(page.getByTestId('editor')).not.toHaveAttribute('data-dirty');
  });

  // Unsaved text: the notice comes at once, before any save, and each answer does what it says.
  const answers: readonly { answer: 'Keep my changes' | 'Reload from disk'; shown: string; gone: string }[] = [
    { answer: 'Keep my changes', shown: 'Mine.', gone: 'Their line.' },
    { answer: 'Reload from disk', shown: 'Their line.', gone: 'Mine.' },
  ];
  for (const { answer, shown, gone } of answers) {
    test(`unsaved text shows the change at once, and "${answer}" does what it says`, async ({ page }) => {
      const note = writeNote('note.md', 'Original.\n');
      await openWatched(page, note);
      await typeAtEnd(page, 'Mine.');
      appendOutside(note, 'Their line.');
      const theirs = readFileSync(note, 'utf8');
      const notice = page.getByTestId('changed-on-disk');
      await expect(notice).toContainText('Another program changed this file on disk');
      await expect(content(page)).toContainText('Mine.');
      expect(readFileSync(note, 'utf8')).toBe(theirs);

      await notice.getByRole('button', { name: answer }).click();
      await expect(notice).toHaveCount(0);
      await expect(content(page)).toContainText(shown);
      await expect(content(page)).not.toContainText(gone);
      // The answer was the user's choice: the save after it asks nothing more.
      await typeAtEnd(page, ' Then.');
      await page.keyboard.press('Control+S');
      await expect.poll(() => readFileSync(note, 'utf8')).toContain(' Then.');
      expect(readFileSync(note, 'utf8')).toContain(shown);
      expect(readFileSync(note, 'utf8')).not.toContain(gone);
      await expect(page.getByRole('alertdialog', { name: 'File Changed' })).toHaveCount(0);
    });
  }
});
