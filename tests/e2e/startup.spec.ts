import { expect, test } from '@playwright/test';
import { pageAddress } from './pageAddress';

test('the page reaches the back end through the bridge', async ({ page }) => {
  await page.goto(pageAddress());
  await expect(page.getByTestId('channel')).toHaveText('Distribution channel: direct');
  // The token leaves the address bar once taken.
  expect(new URL(page.url()).searchParams.has('token')).toBe(false);
});
