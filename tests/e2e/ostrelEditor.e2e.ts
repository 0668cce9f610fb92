import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';

// The Ostrels section of Settings through `ostrel serve`: recipes are files of the back end's data
// folder and placements live in its settings, so each test has a back end of its own.

let folders: BackendFolders;
let backend: Backend;

test.beforeEach(async () => {
  folders = makeFolders();
  backend = await startBackend(folders);
});

test.afterEach(async () => {
  await backend?.stop();
  removeFolders(folders);
});

interface UiSettings {
  quick_actions: { items: string[] };
  shortcuts: Record<string, string>;
}

const uiSettings = async () => (await invokeCommand(backend, 'get_ostrels_ui_settings')) as UiSettings;

async function openOstrelsSection(page: Page) {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Ostrels' }).click();
  await expect(page.getByRole('list', { name: 'Built-in' })).toBeVisible();
}

const recipeRow = (page: Page, id: string) => page.locator(`li[data-ostrel-id="${id}"]`);
const quickActions = (page: Page) => page.locator('section[data-placement="quick_actions"]');

test('a duplicated built-in, placed, edited and renamed keeps its place and its shortcut', async ({ page }) => {
  await openOstrelsSection(page);
  const builtin = recipeRow(page, 'summarize');
  await expect(builtin.getByText('Built-in')).toBeVisible();
  await expect(builtin.getByRole('button', { name: 'Edit' })).toHaveCount(0);
  await builtin.getByRole('button', { name: 'Duplicate' }).click();

  const custom = page.getByRole('list', { name: 'Custom' }).locator('li');
  await expect(custom).toHaveCount(1);
  const copyId = (await custom.getAttribute('data-ostrel-id')) ?? '';
  expect(copyId).not.toBe('summarize');

  // Put the copy second in the quick actions and give it a shortcut.
  await page.getByRole('button', { name: 'Edit Ostrels placements' }).click();
  const before = (await uiSettings()).quick_actions.items;
  await quickActions(page).getByRole('combobox', { name: 'Add an Ostrel to Quick Actions' }).selectOption(copyId);
  const moveUp = quickActions(page).locator(`li[data-ostrel-id="${copyId}"]`).getByRole('button', { name: /^Move .* up$/ });
  for (let index = before.length; index > 1; index--) await moveUp.click();
  await expect.poll(async () => (await uiSettings()).quick_actions.items.indexOf(copyId)).toBe(1);
  await invokeCommand(backend, 'update_ostrels_ui_shortcuts', { shortcuts: { [copyId]: 'Mod+Alt+S' } });
  await page.getByRole('button', { name: '← Ostrels' }).click();
  await recipeRow(page, copyId).getByRole('button', { name: 'Edit' }).click();

  // A template that does not parse is the back end's refusal, listed by its path; nothing is written.
  const template = page.getByRole('textbox', { name: 'Template' });
  const stored = async () => ((await invokeCommand(backend, 'get_ostrel', { id: copyId })) as { template: string }).template;
  const original = await stored();
  await template.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' {{#if x}}');
  await page.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('alert').filter({ hasText: "Can't save — fix these:" })).toContainText('/template: Template validation failed');
  expect(await stored()).toBe(original);

  // An undeclared variable is the check's finding too, in the registry's words: nothing is written.
  await template.click();
  await page.keyboard.press('Control+End');
  for (let index = 0; index < ' {{#if x}}'.length; index++) await page.keyboard.press('Backspace');
  await page.keyboard.type(' {{variables.tone}}');
  await page.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('alert').filter({ hasText: "Can't save — fix these:" })).toContainText(
    "/template: Template references undeclared variable 'tone'",
  );
  expect(await stored()).toBe(original);

  // Leaving with unsaved changes asks first.
  await page.getByRole('button', { name: '+ Add' }).click();
  await page.getByRole('button', { name: '← Ostrels' }).click();
  const discard = page.getByRole('alertdialog', { name: 'Discard changes?' });
  await expect(discard).toBeVisible();
  await discard.getByRole('button', { name: 'Cancel' }).click();
  await expect(template).toBeVisible();

  // Declare the variable, rename, save: the editor follows the new id, and the warning goes.
  await page.getByRole('textbox', { name: 'Variable name' }).last().fill('tone');
  await page.getByLabel('Name', { exact: true }).fill('Lease digest');
  await page.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('button', { name: 'Saved ✓' })).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Lease digest' })).toHaveAttribute('title', 'lease-digest');
  await expect(page.getByText("won't run until fixed")).toHaveCount(0);

  const settings = await uiSettings();
  expect(settings.quick_actions.items.indexOf('lease-digest')).toBe(1);
  expect(settings.quick_actions.items).not.toContain(copyId);
  expect(settings.shortcuts['lease-digest']).toBe('Mod+Alt+S');
  expect(settings.shortcuts[copyId]).toBeUndefined();
  const saved = (await invokeCommand(backend, 'get_ostrel', { id: 'lease-digest' })) as { template: string; variables: Record<string, { type: string }> };
  expect(saved.template).toContain('{{variables.tone}}');
  expect(saved.variables.tone?.type).toBe('text');

  // Saved: back goes straight to the list, and the placements show the new name in its place.
  await page.getByRole('button', { name: '← Ostrels' }).click();
  await expect(page.getByRole('alertdialog', { name: 'Discard changes?' })).toHaveCount(0);
  await expect(recipeRow(page, 'lease-digest')).toContainText('Lease digest');
  await page.getByRole('button', { name: 'Edit Ostrels placements' }).click();
  await expect(quickActions(page).locator('li').nth(1)).toHaveAttribute('data-ostrel-id', 'lease-digest');
  await expect(quickActions(page).locator('li').nth(1)).toContainText('Lease digest');
});

test('the placements editor springs back when the back end refuses a change, and a custom recipe is deleted after asking', async ({ page }) => {
  const copy = (await invokeCommand(backend, 'duplicate_ostrel', { id: 'refine' })) as { id: string; name: string };
  await invokeCommand(backend, 'update_ostrels_ui_placement', {
    placement: 'quick_actions',
    settings: { enabled: true, items: ['summarize', copy.id, 'gone-recipe'], max_visible: 6 },
  });
  const summarize = (await invokeCommand(backend, 'get_ostrel', { id: 'summarize' })) as { name: string };
  await openOstrelsSection(page);
  await page.getByRole('button', { name: 'Edit Ostrels placements' }).click();
  const rows = quickActions(page).locator('li');
  await expect(rows).toHaveCount(3);
  await expect(rows.nth(2)).toContainText('gone-recipe (deleted)');

  // "Max visible": 0 stores 1, blank stores none.
  const maxVisible = quickActions(page).getByRole('spinbutton');
  await maxVisible.fill('0');
  await maxVisible.blur();
  await expect.poll(async () => ((await uiSettings()).quick_actions as { max_visible?: number | null }).max_visible).toBe(1);
  await expect(maxVisible).toHaveValue('1');
  await maxVisible.fill('');
  await maxVisible.blur();
  await expect.poll(async () => ((await uiSettings()).quick_actions as { max_visible?: number | null }).max_visible ?? null).toBeNull();

  // A refused reorder puts the rows back.
  await page.route('**/ipc/update_ostrels_ui_placement', (route) => route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify('Settings are read-only.') }));
  await quickActions(page).getByRole('button', { name: `Move ${summarize.name} down` }).click();
  await expect(rows.nth(0)).toHaveAttribute('data-ostrel-id', 'summarize');
  await expect(rows.nth(1)).toHaveAttribute('data-ostrel-id', copy.id);
  await page.unroute('**/ipc/update_ostrels_ui_placement');

  // Delete asks, and a cancelled question deletes nothing.
  await page.getByRole('button', { name: '← Ostrels' }).click();
  const row = recipeRow(page, copy.id);
  await row.getByRole('button', { name: 'Delete' }).click();
  const question = page.getByRole('alertdialog', { name: 'Delete this Ostrel?' });
  await expect(question).toContainText(`Delete "${copy.name}"? This removes its YAML file — you can't undo this.`);
  await question.getByRole('button', { name: 'Cancel' }).click();
  await expect(row).toBeVisible();
  await row.getByRole('button', { name: 'Delete' }).click();
  await question.getByRole('button', { name: 'Delete' }).click();
  await expect(row).toHaveCount(0);
  await expect(page.getByText('No custom Ostrels yet — duplicate a built-in below to start one.')).toBeVisible();
});

test('the icon picker finds icons by their words in either language and is worked with the keys', async ({ page }) => {
  const copy = (await invokeCommand(backend, 'duplicate_ostrel', { id: 'summarize' })) as { id: string };
  await openOstrelsSection(page);
  await recipeRow(page, copy.id).getByRole('button', { name: 'Edit' }).click();

  const trigger = page.getByRole('button', { name: /^Icon: / });
  await trigger.click();
  const panel = page.getByRole('dialog', { name: 'Choose an icon' });
  const search = panel.getByRole('textbox', { name: 'Search icons' });
  const options = panel.getByRole('listbox', { name: 'Icons' }).getByRole('option');
  await expect(search).toBeFocused();
  await expect(panel.getByRole('option', { selected: true })).toHaveAccessibleName('summarize');
  // The built-in shows the same icon: its cell says who uses it.
  await expect(panel.getByRole('option', { name: 'summarize' })).toHaveAttribute('title', /^summarize\. Used by /);

  await search.fill('umowa');
  await expect(options.nth(1)).toHaveAccessibleName('summarize');
  await expect(options.nth(1)).toHaveAttribute('data-active', 'true');
  await expect(panel.getByRole('status')).toHaveText(/^\d+ icons?$/);
  await search.fill('zzz');
  await expect(panel.getByRole('status')).toHaveText('No icons match "zzz"');
  await expect(options).toHaveCount(1); // only "Default"

  // Escape clears the search first and closes only then.
  await page.keyboard.press('Escape');
  await expect(search).toHaveValue('');
  await expect(panel).toBeVisible();
  await search.fill('Kara umowna');
  await expect(options.nth(1)).toHaveAccessibleName('gavel');
  await search.fill('ryzyko');
  await page.keyboard.press('Enter');
  await expect(panel).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Icon: scale' })).toBeFocused();

  // Opened with the keyboard: Home is "Default", Enter takes it.
  await page.keyboard.press('Enter');
  await expect(panel.getByRole('option', { selected: true })).toHaveAccessibleName('scale');
  await page.keyboard.press('Home');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('button', { name: 'Icon: Default' })).toBeFocused();

  await page.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('button', { name: 'Saved ✓' })).toBeVisible();
  const saved = (await invokeCommand(backend, 'get_ostrel', { id: copy.id })) as { ui?: { icon?: string | null } };
  expect(saved.ui?.icon ?? null).toBeNull();
});

test('the quick actions bar follows the placements edited in Settings, keeps its order when a change is refused, and duplicates a built-in into the editor', async ({ page }) => {
  const documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-placements-'));
  try {
    const file = path.join(documents, 'lease.md');
    writeFileSync(file, '# Lease\n\nThe notice period is 30 days.\n');
    await invokeCommand(backend, 'update_ostrels_ui_placement', { placement: 'quick_actions', settings: { enabled: true, items: ['summarize', 'refine', 'translate'], max_visible: 6 } });
    const names = await Promise.all(['summarize', 'refine', 'translate'].map(async (id) => ((await invokeCommand(backend, 'get_ostrel', { id })) as { name: string }).name));
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    openInRunningBackend(folders, [file]);
    const bar = page.getByRole('toolbar', { name: 'Quick actions' });
    const runButtons = bar.getByRole('button', { name: /^Run / });
    await expect(runButtons).toHaveCount(3);

    // The bar's menu opens the placements editor in Settings.
    await runButtons.first().click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Edit Quick Actions' }).click();
    await expect(page.getByRole('heading', { name: 'Placements' })).toBeVisible();
    const maxVisible = quickActions(page).getByRole('spinbutton');
    await maxVisible.fill('2');
    await maxVisible.blur();
    await quickActions(page).locator('li[data-ostrel-id="refine"]').getByRole('button', { name: /^Move .* up$/ }).click();
    await expect.poll(async () => (await uiSettings()).quick_actions.items).toEqual(['refine', 'summarize', 'translate']);

    await page.getByRole('tab', { name: /lease\.md/ }).click();
    await expect(runButtons).toHaveCount(2);
    await expect(runButtons.nth(0)).toHaveAccessibleName(`Run ${names[1]}`);
    await expect(runButtons.nth(1)).toHaveAccessibleName(`Run ${names[0]}`);
    await expect(bar.getByRole('button', { name: 'More actions' })).toBeVisible();

    // A refused change springs back in Settings and leaves the bar as it was.
    await page.route('**/ipc/update_ostrels_ui_placement', (route) => route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify('Settings are read-only.') }));
    await runButtons.first().click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Edit Quick Actions' }).click();
    await quickActions(page).locator('li[data-ostrel-id="translate"]').getByRole('button', { name: /^Remove / }).click();
    await expect(quickActions(page).locator('li')).toHaveCount(3);
    await page.getByRole('tab', { name: /lease\.md/ }).click();
    await expect(runButtons).toHaveCount(2);
    await expect(runButtons.nth(0)).toHaveAccessibleName(`Run ${names[1]}`);
    expect((await uiSettings()).quick_actions.items).toEqual(['refine', 'summarize', 'translate']);

    // "Duplicate & Edit" on a built-in opens Settings on the copy's editor, whichever view it showed.
    await page.unroute('**/ipc/update_ostrels_ui_placement');
    await runButtons.first().click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Duplicate & Edit' }).click();
    await expect(page.getByRole('heading', { level: 2 })).toHaveAttribute('title', 'refine-copy');
    await expect(page.getByRole('button', { name: 'Save' })).toBeVisible();
  } finally {
    rmSync(documents, { recursive: true, force: true });
  }
});
