import { statSync, writeFileSync } from 'node:fs';
import { expect, test } from '@playwright/test';
import { makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { installTinyModel } from './tinyModel';

// "Report this problem" under a real engine failure: the build's llama-server is given a model
// file that is not a model, and the support form it opens says what failed without the model's
// folder or file name; its technical details carry the engine's health.

let folders: BackendFolders;
let backend: Backend;

test.beforeEach(async () => {
  folders = makeFolders();
  const gguf = installTinyModel(folders, { id: 'broken-chat', role: 'chat' });
  writeFileSync(gguf, Buffer.alloc(statSync(gguf).size, 0x41));
  backend = await startBackend(folders);
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(folders);
});

test('"Report this problem" on an engine error opens the form with a path-free About line', async ({ page }) => {
  test.setTimeout(90_000);
  await page.goto(await backend.pageAddress());
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'AI', exact: true }).click();
  const panel = page.getByTestId('engine-panel');
  await panel.getByLabel('Chat Model').selectOption('broken-chat');
  await expect(panel.getByTestId('engine-health')).not.toHaveText(/Running|Not running/, { timeout: 60_000 });
  const report = panel.getByRole('button', { name: 'Report this problem' });
  await expect(report).toBeVisible({ timeout: 60_000 });
  // The engine's own message names the model file; the report must not.
  await expect(panel).toContainText('F16.gguf');
  await expect(report).toBeVisible({ timeout: 60_000 });

  await report.click();
  await expect(page.getByTestId('support-form')).toBeVisible();
  const about = page.getByTestId('support-about-line');
  await expect(about).toContainText('About:');
  const line = (await about.textContent()) ?? '';
  expect(line).not.toContain(folders.root);
  expect(line).not.toMatch(/broken-chat[\\/]|F16\.gguf|\.gguf/);
  await expect(page.getByLabel('Description')).toBeFocused();

  await page.getByRole('button', { name: 'Show exactly what will be sent' }).click();
  const preview = (await page.getByTestId('support-preview').textContent()) ?? '';
  const record = JSON.parse(preview.slice(0, preview.indexOf('\n\nImages'))) as {
    diagnostics: { engine?: { health?: string } } | null;
    context: { source: string; summary: string } | null;
  };
  expect(record.context?.source).toBe('engine_error');
  expect(record.context?.summary).not.toMatch(/\.gguf/);
  expect(record.diagnostics?.engine?.health).toBe('unhealthy');
  expect(preview).not.toContain(folders.root);
});
