import { expect, test, type Page } from '@playwright/test';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The Prompts section against the real prompt registry of a back end of its own: an override saved
// and shown as customized, one that drops a required placeholder refused with the registry's text,
// and a reset.

let backend: Backend;

test.beforeEach(async () => {
  backend = await startBackend(makeFolders());
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
});

async function openPrompts(page: Page) {
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('mode-chip')).toBeVisible();
  await page.keyboard.press('Control+Comma');
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Prompts' }).click();
  await expect(page.getByTestId('prompts-section')).toBeVisible();
}

async function replaceText(page: Page, field: string, text: string) {
  const editor = page.getByRole('textbox', { name: field });
  await editor.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

test('each prompt shows its name and what it is for, its id only as the tooltip', async ({ page }) => {
  await openPrompts(page);
  const section = page.getByTestId('prompts-section');
  const row = section.getByRole('button', { name: 'Edit prompt Final answer when the tools run out', exact: true });
  await expect(row).toContainText('Asks the assistant for its answer once a turn has used all the tool calls it may make.');
  await expect(row.getByText('Final answer when the tools run out', { exact: true })).toHaveAttribute('title', 'agent-final-answer');
  // No row shows an id or a note meant for developers.
  await expect(section).not.toContainText('agent-final-answer');
  await expect(section).not.toContainText('nudge');
  await row.click();
  await expect(page.getByTestId('prompt-editor')).toContainText('Final answer when the tools run out');
});

test('an override is saved and marked, one without its placeholders is refused, and a reset removes it', async ({ page }) => {
  await openPrompts(page);
  const section = page.getByTestId('prompts-section');
  await expect(section.getByRole('heading', { name: 'Batch execution' })).toBeVisible();
  await section.getByRole('button', { name: 'Edit prompt Long documents: one part at a time', exact: true }).click();

  const editor = page.getByTestId('prompt-editor');
  await expect(editor).toContainText('Required placeholders (the app fills these at runtime - keep them):');
  await expect(editor.getByRole('button', { name: 'Save' })).toBeDisabled();
  await replaceText(page, 'System prompt', 'Part {{index}} of {{total}}. Answer briefly.');
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect(section.getByRole('button', { name: 'Edit prompt Long documents: one part at a time (customized)' })).toBeVisible();
  await expect(section.getByRole('button', { name: 'Restore all defaults' })).toBeVisible();

  await section.getByRole('button', { name: 'Edit prompt Long documents: one part at a time (customized)' }).click();
  await expect(page.getByRole('textbox', { name: 'System prompt' })).toHaveText('Part {{index}} of {{total}}. Answer briefly.');
  await replaceText(page, 'System prompt', 'Answer briefly.');
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect(editor.getByText(/^Template is missing the required placeholder \{\{index\}\}/)).toBeVisible();
  // Leaving with the refused edit still in the editor asks first.
  await editor.getByRole('button', { name: '← Prompts' }).click();
  const dialog = page.getByRole('alertdialog');
  await expect(dialog).toContainText('Discard changes?');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(page.getByRole('textbox', { name: 'System prompt' })).toHaveText('Answer briefly.');

  await editor.getByRole('button', { name: 'Reset to default' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Reset' }).click();
  await expect(section.getByRole('button', { name: 'Edit prompt Long documents: one part at a time', exact: true })).toBeVisible();
  await expect(section.getByRole('button', { name: 'Restore all defaults' })).toHaveCount(0);
});
