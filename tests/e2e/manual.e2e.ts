import { expect, test } from '@playwright/test';
import { makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';

// The manual through `ostrel serve`: it opens from its shortcut, search finds an article, an
// article link lands on its heading, an action opens Settings, and an article's picture loads.

let folders: BackendFolders;
let backend: Backend;

test.beforeEach(async () => {
  folders = makeFolders();
  backend = await startBackend(folders);
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(folders);
});

test('the manual opens from its shortcut, finds an article, follows a link to a heading and runs an action', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  // The shortcut works once the page has installed its key bindings, which a loaded machine delays.
  await expect(page.getByRole('button', { name: 'Open Folder' })).toBeVisible();
  const manual = page.getByTestId('docs-tab');
  await expect(async () => {
    await page.locator('body').click();
    await page.keyboard.press('Control+Shift+Slash');
    await expect(manual).toBeVisible({ timeout: 2_000 });
  }).toPass({ timeout: 30_000 });
  await expect(manual.getByRole('navigation', { name: 'Article location' })).toHaveText('Getting Started › Welcome to Ostrel');

  const contents = manual.getByRole('navigation', { name: 'Documentation' });
  await contents.getByLabel('Search documentation').fill('engine');
  await expect(contents.getByRole('button').nth(1)).toHaveText('Local AI (Built-in Engine)');
  await contents.getByRole('button', { name: 'Local AI (Built-in Engine)' }).click();
  await expect(manual.getByRole('navigation', { name: 'Article location' })).toHaveText('AI › Local AI (Built-in Engine)');
  await contents.getByRole('button', { name: 'Clear search' }).click();
  await expect(contents.getByRole('button', { name: /Getting Started/ })).toBeVisible();

  // An article link with a heading.
  await contents.getByRole('button', { name: /Editor/ }).click();
  await contents.getByRole('button', { name: 'Placeholders' }).click();
  await manual.getByTestId('docs-article').getByText('Document Templates', { exact: true }).first().click();
  await expect(manual.getByRole('navigation', { name: 'Article location' })).toHaveText('Editor › Document Templates');

  // An action button.
  await contents.getByRole('button', { name: /Getting Started/ }).click();
  await contents.getByRole('button', { name: 'Getting Help and Reporting a Problem' }).click();
  await manual.getByRole('button', { name: 'Open Settings' }).click();
  await expect(page.getByTestId('settings-tab')).toBeVisible();
});

test('a help link opens the article at its heading in a tab titled by the article', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await page.evaluate(() => localStorage.setItem('ostrel-docs-tabs', JSON.stringify({ 'docs://ai/playbook-check': { currentArticleId: 'ai/playbook-check', scrollTop: 0, tocExpanded: [] } })));
  await page.reload();
  await page.locator('body').click();
  await page.keyboard.press('Control+Shift+Slash');
  await expect(page.getByTestId('docs-tab')).toBeVisible();
  const contents = page.getByTestId('docs-tab').getByRole('navigation', { name: 'Documentation' });
  await contents.getByLabel('Search documentation').fill('playbook');
  await contents.getByRole('button', { name: 'Playbook Check' }).click({ modifiers: ['Shift'] });
  await expect(page.getByRole('tab', { name: /Playbook Check/ })).toBeVisible();
});

test('an article shows its picture from the page\'s files at the width its alt text asks, within the column', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await page.evaluate(() =>
    localStorage.setItem(
      'ostrel-docs-tabs',
      JSON.stringify({ 'docs://getting-started/interface-overview': { currentArticleId: 'getting-started/interface-overview', scrollTop: 0, tocExpanded: [] } }),
    ),
  );
  await page.reload();
  await expect(page.getByRole('button', { name: 'Open Folder' })).toBeVisible();
  await expect(async () => {
    await page.locator('body').click();
    await page.keyboard.press('Control+Shift+Slash');
    await expect(page.getByTestId('docs-tab')).toBeVisible({ timeout: 2_000 });
  }).toPass({ timeout: 30_000 });
  const article = page.getByTestId('docs-tab').getByTestId('docs-article');
  const contents = page.getByTestId('docs-tab').getByRole('navigation', { name: 'Documentation' });
  await contents.getByLabel('Search documentation').fill('interface');
  await contents.getByRole('button', { name: 'Interface Overview' }).click();
  const picture = article.locator('.cm-docs-media img');
  await expect(picture).toHaveAttribute('alt', /^The Ostrel window with the explorer/);
  await picture.scrollIntoViewIfNeeded();
  await expect.poll(() => picture.evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth)).toBe(1000);
  expect(await picture.evaluate((image: HTMLImageElement) => image.style.width)).toBe('640px');
  const [shown, column] = await picture.evaluate((image: HTMLImageElement) => [image.getBoundingClientRect().width, image.closest('.cm-content')!.getBoundingClientRect().width]);
  expect(shown).toBeGreaterThan(0);
  expect(shown).toBeLessThanOrEqual(Math.min(640, column!));
  await expect(article.locator('.cm-media-error')).toHaveCount(0);
});

test('search finds the words of the articles, each word of a query of several, and an article reads as formatted text', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await expect(page.getByRole('button', { name: 'Open Folder' })).toBeVisible();
  const manual = page.getByTestId('docs-tab');
  await expect(async () => {
    await page.locator('body').click();
    await page.keyboard.press('Control+Shift+Slash');
    await expect(manual).toBeVisible({ timeout: 2_000 });
  }).toPass({ timeout: 30_000 });
  const contents = manual.getByRole('navigation', { name: 'Documentation' });
  const search = contents.getByLabel('Search documentation');
  for (const [query, title] of [
    ['export', 'Quick Start'],
    ['csv', 'Importing PDF and Word Files'],
    ['update', 'Getting Help and Reporting a Problem'],
    ['calculation', 'Formulas'],
    ['report a problem', 'Getting Help and Reporting a Problem'],
    ['export pdf', 'Quick Start'],
    ['csv grid', 'Importing PDF and Word Files'],
    ['sign in', 'AI Providers'],
    ['dark theme', 'Interface Overview'],
  ] as const) {
    await search.fill(query);
    await expect(contents.getByRole('button', { name: title, exact: true })).toBeVisible();
    await expect(contents).not.toContainText('No results for');
  }
  // The Quick Start exports from the top bar's button.
  await search.fill('export pdf');
  await contents.getByRole('button', { name: 'Quick Start', exact: true }).click();
  await expect(manual.getByTestId('docs-article')).toContainText('Press the Export button in the top bar');
  await expect(manual.getByTestId('docs-article')).not.toContainText('/export');
  await search.fill('calculation');
  await contents.getByRole('button', { name: 'Formulas', exact: true }).click();
  await expect(manual.getByRole('navigation', { name: 'Article location' })).toHaveText('Editor › Formulas');

  const article = manual.getByTestId('docs-article');
  // The heading is drawn as a heading, without its "#".
  const heading = article.locator('.cm-line.cm-md-heading1').first();
  await expect(heading).toHaveText('Formulas');
  // A paragraph is one line of the article, wrapped by the column rather than broken mid-sentence.
  const paragraph = article.locator('.cm-line', { hasText: 'Write a formula between dollar signs' });
  await expect(paragraph).toContainText('and the source when you edit it.');
  const [lineHeight, height] = await paragraph.evaluate((line) => [parseFloat(getComputedStyle(line).lineHeight), line.getBoundingClientRect().height]);
  expect(height).toBeGreaterThan(lineHeight! * 1.5);
  // Prose is set in the prose font; inline code and the calculation examples in the code font.
  const prose = await paragraph.evaluate((line) => getComputedStyle(line).fontFamily);
  expect(prose).not.toMatch(/mono/i);
  await expect(article.locator('.cm-md-code').first()).toHaveCSS('font-family', /Mono|monospace/);
  // Both kinds of formulas are explained.
  await expect(article.locator('.cm-line.cm-md-heading2', { hasText: 'Math formulas' })).toBeVisible();
  await expect(async () => {
    await article.locator('.cm-scroller').evaluate((scroller) => scroller.scrollBy(0, 150));
    await expect(article.locator('.cm-line', { hasText: '$rent = 1200' })).toBeVisible({ timeout: 1_000 });
  }).toPass({ timeout: 30_000 });
});
