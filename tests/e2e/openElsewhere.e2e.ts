import { expect, test } from '@playwright/test';
import { pageAddress } from './pageAddress';

// The bridge serves one page session at a time; a newer tab is told so and shows a notice.

test('a second tab of the page is told that the page is open elsewhere', async ({ context }) => {
  const first = await context.newPage();
  // The bridge knows a page once its event stream is open, which may come after the page is drawn.
  const firstEvents = first.waitForResponse((response) => new URL(response.url()).pathname === '/events' && response.ok());
  await first.goto(await pageAddress());
  await expect(first.getByTestId('empty-state')).toBeVisible();
  await firstEvents;
  // Each tab opens its own address, as a user opens the newest one Ostrel printed.
  const second = await context.newPage();
  await second.goto(await pageAddress());
  await expect(second.getByText('Ostrel is already open in another tab')).toBeVisible();
  await expect(second.getByTestId('empty-state')).toBeVisible();
});
