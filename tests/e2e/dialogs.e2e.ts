import { expect, test, type Page } from '@playwright/test';
import { pageAddress } from './pageAddress';

// The back end reports a damaged settings file only after a real one was found at start-up; these
// tests give that one answer themselves and let every other call reach the back end.
async function withRecoveryState(page: Page) {
  const dismissed: string[] = [];
  await page.route('**/ipc/get_config_recovery_state', (route) =>
    route.fulfill({
      status: 200,
      contentType: 'application/json',
      body: JSON.stringify({ backup_path: '/home/u/.config/ostrel/config.yaml.bak', salvageable_roots: 2, error: 'line 3: bad indentation' }),
    }),
  );
  await page.route('**/ipc/dismiss_config_recovery', (route) => {
    dismissed.push(route.request().url());
    return route.fulfill({ status: 200, contentType: 'application/json', body: 'null' });
  });
  return dismissed;
}

test('the settings recovery prompt holds the focus and cannot be dismissed by accident', async ({ page }) => {
  const dismissed = await withRecoveryState(page);
  await page.goto(await pageAddress());
  const dialog = page.getByRole('alertdialog', { name: 'Settings file could not be read' });
  await expect(dialog).toBeVisible();
  await expect(dialog).toContainText('The original was kept at /home/u/.config/ostrel/config.yaml.bak. 2 workspace folders can be recovered from it.');
  await expect(dialog).toContainText('line 3: bad indentation');

  const restore = dialog.getByRole('button', { name: 'Restore from backup' });
  const continueButton = dialog.getByRole('button', { name: 'Continue with defaults' });
  await expect(restore).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(continueButton).toBeFocused();
  await page.keyboard.press('Shift+Tab');
  await expect(restore).toBeFocused();

  await page.mouse.click(5, 5);
  await page.keyboard.press('Escape');
  await expect(dialog).toBeVisible();

  await continueButton.click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => dismissed.length).toBe(1);
});

test('a failed restore says so and keeps the prompt', async ({ page }) => {
  await withRecoveryState(page);
  await page.route('**/ipc/restore_config_backup', (route) =>
    route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify('The backup file is unreadable.') }),
  );
  await page.goto(await pageAddress());
  const dialog = page.getByRole('alertdialog', { name: 'Settings file could not be read' });
  await dialog.getByRole('button', { name: 'Restore from backup' }).click();
  await expect(page.getByText('Restore failed: The backup file is unreadable.')).toBeVisible();
  await expect(dialog).toBeVisible();
});
