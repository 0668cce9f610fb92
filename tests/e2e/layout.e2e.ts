import { expect, test } from '@playwright/test';
import { pageAddress } from './pageAddress';

test('a resized Explorer keeps its width across a reload, and a double click resets it', async ({ page }) => {
  await page.goto(await pageAddress());
  const handle = page.getByRole('separator', { name: 'Resize explorer panel' });
  const sidebar = page.getByRole('complementary', { name: 'Explorer' });
  await expect(handle).toHaveAttribute('aria-valuenow', '260');

  await handle.focus();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await expect(handle).toHaveAttribute('aria-valuenow', '292');
  expect((await sidebar.boundingBox())?.width).toBeCloseTo(292, 0);

  await page.reload();
  await expect(page.getByRole('separator', { name: 'Resize explorer panel' })).toHaveAttribute('aria-valuenow', '292');
  expect((await page.getByRole('complementary', { name: 'Explorer' }).boundingBox())?.width).toBeCloseTo(292, 0);

  await page.getByRole('separator', { name: 'Resize explorer panel' }).dblclick();
  await expect(page.getByRole('separator', { name: 'Resize explorer panel' })).toHaveAttribute('aria-valuenow', '260');
});

test('dragging the handle stops at the panel maximum', async ({ page }) => {
  await page.goto(await pageAddress());
  const handle = page.getByRole('separator', { name: 'Resize explorer panel' });
  const box = (await handle.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + 100);
  await page.mouse.down();
  await page.mouse.move(box.x + 400, box.y + 100, { steps: 8 });
  await page.mouse.up();
  await expect(handle).toHaveAttribute('aria-valuenow', '420');
  await handle.dblclick();
  await expect(handle).toHaveAttribute('aria-valuenow', '260');
});

test('Ctrl+B hides the sidebar, the choice survives a reload, and Ctrl+B brings it back', async ({ page }) => {
  await page.goto(await pageAddress());
  const sidebar = page.getByRole('complementary', { name: 'Explorer' });
  await expect(sidebar).toBeVisible();
  await page.getByTestId('empty-state').click();

  await page.keyboard.press('Control+B');
  await expect(sidebar).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Show sidebar' })).toHaveAttribute('aria-pressed', 'false');

  await page.reload();
  await expect(page.getByTestId('empty-state')).toBeVisible();
  await expect(page.getByRole('complementary', { name: 'Explorer' })).toHaveCount(0);

  await page.keyboard.press('Control+B');
  await expect(page.getByRole('complementary', { name: 'Explorer' })).toBeVisible();
});
