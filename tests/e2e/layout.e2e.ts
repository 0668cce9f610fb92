import { expect, test, type Locator, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend } from './backend';
import { pageAddress } from './pageAddress';
import { omnibox, openDocument } from './pageSteps';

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

// At the two window widths the layout is drawn for: the chat box without a scrollbar and with its
// whole placeholder, segmented controls as wide as their segments, the Prompts rows inside their
// column, the section labels inside the editor, and the pre-run dialog's buttons drawn as buttons.
for (const width of [1024, 1440]) {
  test(`the page's controls fit at ${width} px`, async ({ page }) => {
    test.setTimeout(90_000);
    await page.setViewportSize({ width, height: 820 });
    const folders = makeFolders();
    const backend = await startBackend(folders);
    const documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-layout-'));
    try {
      const file = path.join(documents, 'lease.md');
      writeFileSync(file, '---\nid: doc_0123456789d1\n---\n# Lease Agreement Overview\n\nRent is due in February.\n\n## Milestones and Payment Schedule\n\nThe deposit is one month.\n');
      await page.goto(await backend.pageAddress());
      await openDocument(page, folders, file);

      const box = omnibox(page);
      await expect(box).toHaveAttribute('placeholder', 'Ask about this document or type /command...');
      const field = await box.evaluate((element) => {
        const area = element as HTMLTextAreaElement;
        const scrolls = area.scrollHeight > area.clientHeight;
        // The placeholder's text in the field as it stands: it fits without scrolling.
        area.value = area.placeholder;
        const placeholderFits = area.scrollHeight <= area.clientHeight;
        area.value = '';
        return { scrolls, placeholderFits };
      });
      expect(field).toEqual({ scrolls: false, placeholderFits: true });

      const editor = (await page.locator('.cm-editor').boundingBox())!;
      for (const label of await page.locator('[class*="sectionLabel_"]').all()) {
        const place = (await label.boundingBox())!;
        expect(place.x).toBeGreaterThanOrEqual(editor.x);
      }

      await page.getByRole('button', { name: 'Change Tone' }).click();
      const dialog = page.getByRole('dialog', { name: 'Change Tone' });
      for (const name of ['Cancel', 'Run']) {
        const look = await dialog.getByRole('button', { name, exact: true }).evaluate((element) => getComputedStyle(element).backgroundColor);
        expect(look, name).not.toBe('rgba(0, 0, 0, 0)');
      }
      await dialog.getByRole('button', { name: 'Cancel', exact: true }).click();

      await page.getByTestId('mode-chip').click();
      await page.getByRole('menuitem', { name: 'AI settings…' }).click();
      const nav = page.getByRole('navigation', { name: 'Settings' });
      // Not stretched beyond its segments, and no segment cut off.
      const narrower = async (group: string) => {
        const look = await page.getByRole('group', { name: group }).evaluate((element) => {
          const segments = Array.from(element.children).map((child) => child.getBoundingClientRect().width);
          return { own: element.getBoundingClientRect().width, widest: Math.max(...segments), all: segments.reduce((sum, next) => sum + next, 0), cut: element.scrollWidth > element.clientWidth };
        });
        expect(look.cut, group).toBe(false);
        expect(look.own, group).toBeLessThanOrEqual(Math.max(look.all, look.widest) + 4);
      };
      await narrower('Inference');
      await nav.getByRole('button', { name: 'Appearance' }).click();
      await narrower('Theme');

      await nav.getByRole('button', { name: 'Prompts' }).click();
      const row = page.getByRole('button', { name: 'Edit prompt Ostrel template writer' });
      await expect(row).toBeVisible();
      const column = await row.evaluate((element) => element.closest('section[class*="content_"]')!.getBoundingClientRect().right);
      const rowRight = await row.evaluate((element) => element.getBoundingClientRect().right);
      expect(rowRight).toBeLessThanOrEqual(column);
    } finally {
      await backend.stop();
      removeFolders(folders);
      rmSync(documents, { recursive: true, force: true });
    }
  });
}

/** Opens `text` as plan.md, wide enough for the section labels, on a back end of its own; removes it all after `check`. */
async function withPlanOpen(page: Page, text: string, check: () => Promise<void>): Promise<void> {
  await page.setViewportSize({ width: 1440, height: 820 });
  const folders = makeFolders();
  const backend = await startBackend(folders);
  const documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-layout-'));
  try {
    const file = path.join(documents, 'plan.md');
    writeFileSync(file, text);
    await page.goto(await backend.pageAddress());
    await openDocument(page, folders, file);
    await check();
  } finally {
    await backend.stop();
    removeFolders(folders);
    rmSync(documents, { recursive: true, force: true });
  }
}

test('the margin\'s "+" on a heading line stands beside its section label, not over it', async ({ page }) => {
  await withPlanOpen(page, '---\nid: doc_0123456789d2\n---\n# Plan\n\nFirst words.\n\n## Milestones and Payment Schedule\n\nThe deposit is one month.\n', async () => {
    const label = page.locator('[class*="sectionLabel_"]', { hasText: 'Milestones' });
    await expect(label).toBeVisible();
    await page.locator('.cm-line', { hasText: 'Milestones and Payment Schedule' }).click();
    const plus = page.getByRole('button', { name: 'Insert here' });
    await expect(plus).toBeVisible();
    await expect(async () => {
      const [a, b] = [(await label.boundingBox())!, (await plus.boundingBox())!];
      const overlapX = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
      const overlapY = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
      expect(overlapX <= 0 || overlapY <= 0, `label ${JSON.stringify(a)}, plus ${JSON.stringify(b)}`).toBe(true);
    }).toPass();
  });
});

test('a section label moves with its heading as lines are typed above it', async ({ page }) => {
  await withPlanOpen(page, '# Plan\n\nFirst words.\n\n## Milestones\n\nThe deposit is one month.\n', async () => {
    const label = page.locator('[class*="sectionLabel_"]', { hasText: 'Milestones' });
    const heading = page.locator('.cm-line', { hasText: 'Milestones' });
    await expect(label).toBeVisible();
    // A label whose heading moves is drawn anew: one read while it is being replaced has no box, and
    // counts as not there yet.
    const top = async (element: Locator) => (await element.boundingBox())?.y ?? Number.NaN;
    const offset = async () => (await top(label)) - (await top(heading));
    await expect.poll(offset).not.toBeNaN();
    const before = await offset();
    const headingTop = await top(heading);
    await page.locator('.cm-line', { hasText: 'First words.' }).click();
    await page.keyboard.press('End');
    for (let line = 0; line < 3; line += 1) await page.keyboard.press('Enter');
    await expect.poll(() => top(heading)).toBeGreaterThan(headingTop + 30);
    // The label stands at its heading's height again, as it did before the lines were typed.
    await expect.poll(async () => Math.abs((await offset()) - before)).toBeLessThan(2);
  });
});
