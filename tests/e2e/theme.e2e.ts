import { expect, test } from '@playwright/test';
import { pageAddress } from './pageAddress';
import { invokeCommand, makeFolders, removeFolders, startBackend } from './backend';

const background = (page: import('@playwright/test').Page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

test('the theme follows the system colour scheme while the page runs', async ({ page }) => {
  await page.emulateMedia({ colorScheme: 'light' });
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  expect(await background(page)).toBe('rgb(255, 255, 255)');
  await page.evaluate(() => ((window as unknown as { pageLife: number }).pageLife = 1));

  await page.emulateMedia({ colorScheme: 'dark' });
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  expect(await background(page)).toBe('rgb(26, 26, 26)');
  const text = await page.getByRole('heading', { name: 'Ostrel' }).evaluate((element) => getComputedStyle(element).color);
  expect(text).toBe('rgb(226, 226, 226)');

  await page.emulateMedia({ colorScheme: 'light' });
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
  expect(await background(page)).toBe('rgb(255, 255, 255)');
  // Recoloured in place: the same page, not a reload.
  expect(await page.evaluate(() => (window as unknown as { pageLife?: number }).pageLife)).toBe(1);
});

test('a dark theme setting wins over a light system', async ({ page }) => {
  await page.emulateMedia({ colorScheme: 'light' });
  await page.route('**/ipc/get_editor_settings', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ theme: 'dark', defaults_version: 1 }) }),
  );
  await page.goto(await pageAddress());
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  expect(await background(page)).toBe('rgb(26, 26, 26)');
});

test('choosing a theme in Appearance recolours the page at once, without a reload', async ({ page }) => {
  // A back end of its own: the choice is saved in its editor settings.
  const backend = await startBackend(makeFolders());
  try {
    await page.emulateMedia({ colorScheme: 'light' });
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    await page.evaluate(() => ((window as unknown as { pageLife: number }).pageLife = 1));
    await page.getByTestId('mode-chip').click();
    await page.getByRole('menuitem', { name: 'AI settings…' }).click();
    await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Appearance' }).click();
    const theme = page.getByRole('group', { name: 'Theme' });

    const cases = [
      { choice: 'Dark', scheme: 'dark', background: 'rgb(26, 26, 26)' },
      { choice: 'Light', scheme: 'light', background: 'rgb(255, 255, 255)' },
      { choice: 'Dark', scheme: 'dark', background: 'rgb(26, 26, 26)' },
      // System follows the browser's light scheme.
      { choice: 'System', scheme: 'light', background: 'rgb(255, 255, 255)' },
    ];
    for (const { choice, scheme, background: colour } of cases) {
      await theme.getByRole('button', { name: choice }).click();
      await expect(theme.getByRole('button', { name: choice })).toHaveAttribute('aria-pressed', 'true');
      await expect(page.locator('html')).toHaveAttribute('data-theme', scheme);
      expect(await background(page)).toBe(colour);
    }
    expect(await page.evaluate(() => (window as unknown as { pageLife?: number }).pageLife)).toBe(1);
    expect(((await invokeCommand(backend, 'get_editor_settings')) as { theme?: string }).theme).toBe('system');
  } finally {
    await backend.stop();
    removeFolders(backend.folders);
  }
});
