import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { openInRunningBackend, sharedFolders } from './backend';
import { pageAddress } from './pageAddress';
import { assessmentMarker, placeMarkers } from './pageSteps';

// Markers in the editor: stored in local storage under the markers key before the page loads, they
// are drawn as marks with dots beside their lines, and tell their notes when the pointer rests on them.

const DOCUMENT_ID = 'doc_0123456789e1';
const TEXT = '---\nid: doc_0123456789e1\n---\nThe tenant pays rent monthly.\n\nNotice one, notice two, notice three, notice four.\n';

let folder: string;

test.beforeEach(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-markers-'));
});

test.afterEach(() => {
  rmSync(folder, { recursive: true, force: true });
});

const marker = (id: string, text: string, extra: Record<string, unknown> = {}) => assessmentMarker(DOCUMENT_ID, id, text, extra);

async function openWithMarkers(page: Page, markers: readonly Record<string, unknown>[]) {
  await placeMarkers(page, Object.fromEntries(markers.map((entry) => [entry.id, entry])));
  const file = path.join(folder, 'lease.md');
  writeFileSync(file, TEXT);
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const content = page.locator('.cm-content');
  await expect(content).toContainText('The tenant pays rent monthly.');
  return content;
}

test('markers show as marks with dots, a cluster for a crowded line, and a tooltip with the note', async ({ page }) => {
  const content = await openWithMarkers(page, [
    marker('rent', 'pays rent monthly', { status: 'red', comment: 'Rent should be paid quarterly.', category: 'Payment' }),
    marker('n1', 'notice one'),
    marker('n2', 'notice two', { status: 'green' }),
    marker('n3', 'notice three'),
    { ...marker('n4', 'notice four'), source: { type: 'user' }, semantics: 'annotation', status: undefined, color: '#3b82f6', comment: '' },
  ]);
  await expect(content.locator('.cm-marker-assessment')).toHaveCount(4);
  await expect(content.locator('.cm-marker-annotation')).toHaveText('notice four');
  await expect(content.locator('.cm-marker-assessment').first()).toHaveText('pays rent monthly');

  const gutter = page.locator('.cm-marker-assessment-gutter');
  await expect(gutter.locator('.cm-marker-gutter-dot')).toHaveCount(3);
  await expect(gutter.locator('.cm-marker-gutter-dot-red')).toHaveCount(1);
  const cluster = gutter.locator('.cm-marker-gutter-cluster');
  await expect(cluster).toHaveText('+2');
  await expect(cluster).toHaveAttribute('aria-label', '4 markers on this line');
  await expect(gutter.locator('[data-marker-id="rent"]')).toHaveAttribute('title', 'Rent should be paid quarterly. — click to suggest a fix');
  // Three cells wide: the crowded line shows two dots and the cluster.
  await expect.poll(() => gutter.evaluate((element) => element.getBoundingClientRect().width)).toBe(42);

  await content.locator('.cm-marker-assessment').first().hover();
  const tooltip = page.locator('.cm-marker-tooltip');
  await expect(tooltip).toContainText('Rent should be paid quarterly.');
  await expect(tooltip.locator('.cm-marker-tooltip-tag')).toHaveText('Payment');

  await cluster.click();
  const list = page.getByRole('menu', { name: 'Markers on this line' });
  await expect(list.getByRole('menuitem')).toHaveCount(4);
  await expect(list.getByRole('menuitem').last()).toHaveText('Highlighted');
});
