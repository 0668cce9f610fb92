// The manual's pictures, taken from the program itself on a fresh data folder so that they show
// nothing of anyone's documents. Each lands in web/public/docs/assets/<category>/<article>--<name>.png,
// where the articles of web/manual/articles name it. Run from web/ with `npm run manual:pictures`
// after a build of ostrel-testing.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { expect, test, type Locator, type Page } from '@playwright/test';
import { makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend, type BackendFolders } from '../../tests/e2e/backend';
import { omnibox } from '../../tests/e2e/pageSteps';

const ASSETS = path.resolve(__dirname, '../../web/public/docs/assets');

let folders: BackendFolders;
let backend: Backend;

test.use({ viewport: { width: 1000, height: 640 }, deviceScaleFactor: 1, colorScheme: 'light' });

test.beforeEach(async () => {
  folders = makeFolders();
  backend = await startBackend(folders);
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(folders);
});

async function save(target: Page | Locator, article: string, name: string): Promise<void> {
  const file = path.join(ASSETS, `${article}--${name}.png`);
  mkdirSync(path.dirname(file), { recursive: true });
  await target.screenshot({ path: file, animations: 'disabled', caret: 'hide' });
}

async function openSettingsAt(page: Page, section: string): Promise<void> {
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: section, exact: true }).click();
}

test('the window', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('mode-chip')).toBeVisible();
  await save(page, 'getting-started/interface-overview', 'window');
});

// Settings opens between the explorer and the chat: a wider window gives it room.
test.describe('Settings', () => {
  test.use({ viewport: { width: 1400, height: 760 } });

  test('the engine panel', async ({ page }) => {
    await page.goto(await backend.pageAddress());
    await openSettingsAt(page, 'AI');
    await expect(page.getByTestId('engine-panel')).toBeVisible();
    await save(page, 'ai/local-engine', 'ai-settings');
  });

  test('the support form', async ({ page }) => {
    await page.goto(await backend.pageAddress());
    await openSettingsAt(page, 'Support');
    await page.getByLabel('Description').fill('The export stopped half way through a long document.');
    await page.getByLabel('Description').blur();
    await save(page, 'getting-started/getting-help', 'support-form');
  });
});

// Documents of the pictures, written to a folder of their own and opened as the Explorer would.
const DOCUMENTS: Record<string, string> = {
  'plan.md': '---\nid: doc_0123456789f1\n---\n# Project plan\n\nThe plan for the spring: what is done, what is next, and who does it.\n\n## Milestones\n\n- Draft ready in March\n- Review in April\n- **Launch** in May\n\n## Budget\n\nSee the table of costs in the appendix.\n',
  'budget.md': '---\nid: doc_0123456789f2\n---\n# Budget\n\n$rent = 1200\n$food = 300\n$ $rent + $food\n$ $rent * 12 // a year of rent\n\nEnd.\n',
  'costs.md': '---\nid: doc_0123456789f3\n---\n# Costs\n\n$rent = 1200\n$food = 300\n$travel = 150\n\n```mermaid\npie title Costs\n  "Rent" : $rent\n  "Food" : $food\n  "Travel" : $travel\n```\n\nEnd.\n',
  'letter.md': '---\nid: doc_0123456789f4\n---\n# Letter\n\nDear {{CLIENT_NAME}},\n\nYour order {{ORDER_NUMBER}} is on its way.\n',
  'contacts.csv': 'Name,City,Phone\nAda Lovelace,London,555-0101\nGrace Hopper,New York,555-0102\nAlan Turing,Manchester,555-0103\n',
};

test.describe('documents', () => {
  let documents: string;

  test.beforeEach(() => {
    documents = mkdtempSync(path.join(tmpdir(), 'ostrel-pictures-'));
    for (const [name, text] of Object.entries(DOCUMENTS)) writeFileSync(path.join(documents, name), text);
  });

  test.afterEach(() => rmSync(documents, { recursive: true, force: true }));

  async function open(page: Page, name: string): Promise<void> {
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    openInRunningBackend(folders, [path.join(documents, name)]);
  }

  test('the start page', async ({ page }) => {
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    await save(page.getByTestId('empty-state'), 'getting-started/welcome', 'start-page');
  });

  test('a document', async ({ page }) => {
    await open(page, 'plan.md');
    await expect(page.locator('.cm-content')).toContainText('Launch');
    await save(page, 'getting-started/quick-start', 'document');
    await save(page.locator('.cm-editor'), 'editor/links-and-contents', 'headings');
  });

  test('the export dialog', async ({ page }) => {
    await open(page, 'plan.md');
    await expect(page.locator('.cm-content')).toContainText('Launch');
    const box = omnibox(page);
    await box.fill('/export');
    await box.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Export Document' });
    await expect(dialog).toBeVisible();
    await save(dialog, 'getting-started/quick-start', 'export-dialog');
  });

  test('a CSV file in its grid', async ({ page }) => {
    await open(page, 'contacts.csv');
    const grid = page.getByTestId('csv-view');
    await expect(grid).toContainText('Grace Hopper');
    await save(grid, 'getting-started/importing-documents', 'csv-grid');
  });

  test('calculations', async ({ page }) => {
    await open(page, 'budget.md');
    await expect(page.locator('.cm-variables-chip-answer').first()).toBeVisible();
    await save(page.locator('.cm-editor'), 'editor/formulas', 'calculations');
  });

  test('a pie chart', async ({ page }) => {
    await open(page, 'costs.md');
    const chart = page.locator('.cm-codeblock-diagram').first();
    await expect(chart.locator('svg')).toBeVisible();
    await save(chart, 'editor/charts-and-code', 'pie-chart');
  });

  test('the fill dialog', async ({ page }) => {
    await open(page, 'letter.md');
    await page.getByRole('button', { name: 'Fill placeholders' }).click();
    const dialog = page.getByRole('dialog', { name: 'Fill placeholders' });
    await expect(dialog).toBeVisible();
    await save(dialog, 'editor/placeholders', 'fill-dialog');
  });
});

test('the AI mode menu', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('mode-chip').click();
  const menu = page.getByRole('menu', { name: 'AI mode' });
  await expect(menu).toBeVisible();
  await save(menu, 'ai/overview', 'ai-mode-menu');
});

test.describe('more of Settings', () => {
  test.use({ viewport: { width: 1400, height: 760 } });

  for (const [section, article, name] of [
    ['About', 'getting-started/getting-help', 'about'],
    ['Document Templates', 'editor/document-templates', 'library'],
    ['Prompts', 'ai/system-prompts', 'prompts'],
    ['Ostrels', 'ai/composing-ostrels', 'ostrels'],
    ['Personalization', 'ai/personalization', 'personalization'],
    ['Keyboard', 'reference/shortcuts-reference', 'keyboard'],
  ] as const) {
    test(`the ${section} section`, async ({ page }) => {
      await page.goto(await backend.pageAddress());
      await openSettingsAt(page, section);
      const tab = page.getByTestId('settings-tab');
      await expect(tab).toBeVisible();
      await expect(tab.getByRole('heading').first()).toBeVisible();
      await save(tab, article, name);
    });
  }
});
