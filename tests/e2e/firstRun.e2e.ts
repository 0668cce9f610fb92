import { expect, test, type Page } from '@playwright/test';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The first start on a fresh data folder: the legal documents must be accepted before the
// application opens, and the acceptance is recorded by the back end. Each test has its own back end,
// since accepting changes what the data folder holds.

let backend: Backend;

test.beforeEach(async () => {
  backend = await startBackend(makeFolders(), 0, { acceptLegal: false });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
});

async function openDialog(page: Page) {
  await page.goto(await backend.pageAddress());
  const dialog = page.getByRole('dialog', { name: 'Welcome to Ostrel' });
  await expect(dialog).toBeVisible();
  return dialog;
}

test('a fresh data folder asks for the legal documents, and Accept records them and opens the application', async ({ page }) => {
  const required = (await invokeCommand(backend, 'legal_get_required_acceptances')) as { title: string }[];
  expect(required.length).toBeGreaterThan(0);
  const dialog = await openDialog(page);
  await expect(dialog).toContainText('Before you start, please review and accept our legal documents.');
  await expect(page.getByTestId('empty-state')).toHaveCount(0);

  const titles = required.map((document) => document.title);
  const label = titles.length === 1 ? `I have read and agree to the ${titles[0]}.` : `I have read and agree to the ${titles.slice(0, -1).join(', ')} and ${titles[titles.length - 1]}.`;
  const consent = dialog.getByRole('checkbox', { name: label });
  await expect(consent).toBeFocused();

  const documents = dialog.getByRole('navigation', { name: 'Documents' });
  await expect(documents.getByRole('button')).toHaveText(required.map((document) => document.title));
  const content = dialog.getByRole('region', { name: 'Selected document content' });
  await expect(content.getByRole('heading').first()).toBeVisible();
  await documents.getByRole('button').last().click();
  await expect(content.getByRole('heading').first()).toContainText(required[required.length - 1]!.title);

  const accept = dialog.getByRole('button', { name: 'Accept' });
  await dialog.getByRole('checkbox', { name: /Send me product updates and tips by email/ }).check();
  await expect(accept).toBeDisabled();
  await consent.check();
  await accept.click();

  await expect(page.getByTestId('empty-state')).toBeVisible();
  // The browser keeps Ctrl+Shift+O for itself, so the page does not advertise it there.
  const openFolder = page.getByRole('button', { name: /Open Folder/ });
  await expect(openFolder).toBeVisible();
  await expect(openFolder).not.toContainText('Ctrl + ⇧ + O');
  expect(await invokeCommand(backend, 'legal_get_required_acceptances')).toEqual([]);

  await page.reload();
  await expect(page.getByTestId('empty-state')).toBeVisible();
  await expect(page.getByRole('dialog', { name: 'Welcome to Ostrel' })).toHaveCount(0);
});

test('Decline & Quit records nothing and leaves the application closed', async ({ page }) => {
  const dialog = await openDialog(page);
  await dialog.getByRole('button', { name: 'Decline & Quit' }).click();
  await expect(page.getByText('Ostrel was closed without accepting the legal documents.')).toBeVisible();
  await expect(page.getByTestId('empty-state')).toHaveCount(0);
  expect(((await invokeCommand(backend, 'legal_get_required_acceptances')) as unknown[]).length).toBeGreaterThan(0);
});
