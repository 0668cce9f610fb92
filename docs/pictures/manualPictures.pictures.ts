// The manual's pictures, taken from the program itself on a fresh data folder so that they show
// nothing of anyone's documents. Each lands in web/public/docs/assets/<category>/<article>--<name>.png,
// where the articles of web/manual/articles name it. Run from web/ with `npm run manual:pictures`
// after a build of ostrel-testing.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from '../../tests/e2e/backend';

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

async function save(target: Page, article: string, name: string): Promise<void> {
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
