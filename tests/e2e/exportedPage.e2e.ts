import { expect, test } from '@playwright/test';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend } from './backend';

// An exported HTML page opened from its file in Chromium loads nothing from anywhere: every way a
// document's raw HTML can name a remote address is tried against a loopback listener, which must
// hear nothing, while the page's policy reports each refusal.

const PIXEL = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

let backend: Backend;
let listener: Server;
let heard: string[];
let folder: string;

test.beforeEach(async () => {
  backend = await startBackend(makeFolders());
  heard = [];
  listener = createServer((request, response) => {
    heard.push(request.url ?? '');
    response.end();
  });
  await new Promise<void>((resolve) => listener.listen(0, '127.0.0.1', resolve));
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-exported-'));
});

test.afterEach(async () => {
  await new Promise<void>((resolve) => listener.close(() => resolve()));
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(folder, { recursive: true, force: true });
});

test('an exported page loads nothing remote, shows a remote picture as a link and keeps no ping', async ({ page }) => {
  const remote = `http://127.0.0.1:${(listener.address() as AddressInfo).port}`;
  const content = [
    '# Remote things',
    '',
    `<style>@import url("${remote}/import.css"); h1 { background: url("${remote}/heading.png"); }</style>`,
    '',
    `<p style="background-image: url('${remote}/inline.png')">Styled paragraph</p>`,
    '',
    `<img src="${remote}/picture.png" alt="Remote chart">`,
    '',
    `![Markdown picture](${remote}/markdown.png)`,
    '',
    `<picture><source srcset="${remote}/source.webp"><img src="data:image/png;base64,${PIXEL}" alt="Embedded"></picture>`,
    '',
    `<video poster="${remote}/poster.png"></video>`,
    '',
    `<svg width="10" height="10"><image href="${remote}/svg.png" width="10" height="10"/></svg>`,
    '',
    `<a href="#end" ping="${remote}/ping" id="pinged">Followed link</a>`,
    '',
    '<p id="end">The end.</p>',
  ].join('\n');
  const html = (await invokeCommand(backend, 'export_to_html', { content, title: 'Remote', includeMetadata: false })) as string;
  const file = path.join(folder, 'remote.html');
  writeFileSync(file, html);

  const refusals: string[] = [];
  page.on('console', (message) => {
    if (message.text().includes('Content Security Policy')) refusals.push(message.text());
  });
  await page.goto(pathToFileURL(file).href);
  await expect(page.getByText('The end.')).toBeVisible();

  // The remote pictures the document holds are links with their addresses.
  await expect(page.getByRole('link', { name: `Remote chart (${remote}/picture.png)` })).toHaveAttribute('href', `${remote}/picture.png`);
  await expect(page.getByRole('link', { name: `Markdown picture (${remote}/markdown.png)` })).toHaveAttribute('href', `${remote}/markdown.png`);
  // The embedded picture shows; the link has no ping to send.
  await expect(page.getByRole('img', { name: 'Embedded' })).toBeVisible();
  await expect(page.locator('#pinged')).not.toHaveAttribute('ping', /.*/);
  await page.locator('#pinged').click();
  await expect(page).toHaveURL(/#end$/);

  // The policy refused what the styles asked for, and the listener heard nothing.
  expect(refusals.length).toBeGreaterThan(0);
  expect(heard).toEqual([]);
});
