import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { recordedLines, startFake, type FakeProcess } from './fakeProcess';

// The support form against the loopback fake of the maker's API: a report with a pasted and
// redacted screenshot reaches it as its two parts, and a failed send keeps the draft.

const REPORTS_ROUTE = '/support/reports';

interface RecordedPart {
  name: string;
  filename: string;
  content_type: string;
  content_base64: string;
}

let folders: BackendFolders;
let backend: Backend;
let fake: FakeProcess;
let scratch: string;

async function start(replies: readonly Record<string, unknown>[], withUpdateFeed = false) {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-support-'));
  writeFileSync(path.join(scratch, 'script.json'), JSON.stringify({ routes: [{ method: 'POST', path: REPORTS_ROUTE, replies }] }));
  fake = await startFake('ostrel_fake_server', 'fake server', ['--script', path.join(scratch, 'script.json'), '--record', path.join(scratch, 'requests.jsonl')]);
  folders = makeFolders();
  // The fake server knows no update route: a program with an update key that asks it for updates
  // gets no answer it can use.
  const updates = withUpdateFeed ? { OSTREL_TEST_UPDATE_ORIGINS: fake.origin, OSTREL_TEST_UPDATE_PUBKEY: 'a-key-no-package-is-signed-with' } : {};
  backend = await startBackend(folders, 0, { env: { OSTREL_TEST_CLOUD_ORIGIN: fake.origin, ...updates } });
}

const reports = () =>
  recordedLines<{ path: string; headers: Record<string, string>; parts?: RecordedPart[] }>(path.join(scratch, 'requests.jsonl')).filter((request) => request.path === REPORTS_ROUTE);

test.afterEach(async () => {
  await backend?.stop();
  await fake?.stop();
  removeFolders(folders);
  rmSync(scratch, { recursive: true, force: true });
});

async function openSupport(page: Page) {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Support' }).click();
  await expect(page.getByTestId('support-form')).toBeVisible();
}

// Pastes a white 400 x 200 PNG into the description.
async function pasteScreenshot(page: Page) {
  await page.getByLabel('Description').evaluate(async (target) => {
    const canvas = document.createElement('canvas');
    canvas.width = 400;
    canvas.height = 200;
    const context = canvas.getContext('2d')!;
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, 400, 200);
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((value) => resolve(value!), 'image/png'));
    const data = new DataTransfer();
    data.items.add(new File([blob], 'shot.png', { type: 'image/png' }));
    target.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
}

// The grey level of the JPEG in `base64` at (x, y), read in the page.
async function greyAt(page: Page, base64: string, points: readonly [number, number][]): Promise<number[]> {
  return page.evaluate(
    async ({ base64, points }) => {
      const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext('2d')!;
      context.drawImage(bitmap, 0, 0);
      return points.map(([x, y]) => context.getImageData(x, y, 1, 1).data[0]!);
    },
    { base64, points },
  );
}

test('a report with a pasted, redacted screenshot reaches the server as its two parts, and its reference shows', async ({ page }) => {
  await start([{ status: 201, json: { short_id: 'R7X2' } }]);
  await openSupport(page);
  await page.getByLabel('Description').fill('The export stopped half way.');
  await pasteScreenshot(page);
  await expect(page.getByText('Screenshots 1/4')).toBeVisible();
  await expect(page.getByText('400 x 200,')).toBeVisible();

  await page.getByRole('button', { name: 'Redact' }).click();
  const dialog = page.getByRole('dialog', { name: 'Redact screenshot' });
  await expect(dialog.getByRole('button', { name: 'Apply' })).toBeDisabled();
  const stage = dialog.getByAltText('Screenshot to redact');
  const box = (await stage.boundingBox())!;
  // The left half of the image, from a quarter of its height to three quarters.
  await page.mouse.move(box.x + 2, box.y + box.height * 0.25);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.75, { steps: 5 });
  await page.mouse.up();
  await expect(dialog.getByText('1 rectangle')).toBeVisible();
  await dialog.getByRole('button', { name: 'Apply' }).click();
  await expect(dialog).toHaveCount(0);

  await page.getByRole('button', { name: 'Send', exact: true }).click();
  await expect(page.getByTestId('support-sent')).toContainText('Sent. Reference #R7X2. We reply by email.');

  const [request] = reports();
  expect(request?.headers['Authorization'] ?? request?.headers['authorization']).toBeUndefined();
  const parts = request!.parts!;
  expect(parts.map((part) => part.name).sort()).toEqual(['image', 'report']);
  const report = JSON.parse(Buffer.from(parts.find((part) => part.name === 'report')!.content_base64, 'base64').toString('utf8')) as Record<string, unknown>;
  expect(report).toMatchObject({ kind: 'problem', message: 'The export stopped half way.', email: null, context: null });
  const image = parts.find((part) => part.name === 'image')!;
  expect(image.filename).toBe('screenshot-1.jpg');
  expect(image.content_type).toBe('image/jpeg');
  const [inside, outside] = await greyAt(page, image.content_base64, [
    [100, 100],
    [300, 100],
  ]);
  expect(inside).toBeLessThan(20);
  expect(outside).toBeGreaterThan(235);
});

test('a failed send keeps the draft and Copy report gives the e-mail text', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await start([{ status: 429, json: { error: 'daily_cap' } }]);
  await openSupport(page);
  await page.getByLabel('Description').fill('Search finds nothing.');
  await page.getByLabel('Email').fill('jane@example');
  await expect(page.getByText('This does not look like an email address.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Send', exact: true })).toBeDisabled();
  await page.getByLabel('Email').fill('jane@example.org');
  await page.getByRole('button', { name: 'Send', exact: true }).click();

  await expect(page.getByRole('alert')).toContainText('We are receiving many reports today and had to pause new ones.');
  await expect(page.getByLabel('Description')).toHaveValue('Search finds nothing.');
  await page.getByRole('button', { name: 'Copy report' }).click();
  await expect(page.getByText('Report copied. Paste it into an email.')).toBeVisible();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied.split('\n').slice(0, 3)).toEqual(['Ostrel support request (Problem)', expect.stringMatching(/^App \S+, /), 'Reply to: jane@example.org']);
  expect(copied).toContain('\nSearch finds nothing.\n');

  // The draft survives a reload of the page.
  await page.reload();
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Support' }).click();
  await expect(page.getByLabel('Description')).toHaveValue('Search finds nothing.');
});

test('About shows the version, the icon set licence and a failed check as failed', async ({ page }) => {
  await start([{ status: 503, json: {} }], true);
  await page.goto(await backend.pageAddress());
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'About' }).click();
  await expect(page.getByTestId('about-version')).toHaveText(/^\d+\.\d+\.\d+/);
  await page.getByRole('button', { name: 'View license' }).first().click();
  await expect(page.locator('#lucide-license')).toContainText('ISC License');
  await expect(page.locator('#lucide-license')).toContainText('derived from the Feather project');
  await expect(page.getByText('Lucide icons (ISC)')).toBeVisible();
  await expect(page.getByText('Liberation Sans (OFL-1.1)')).toBeVisible();
  await page.getByRole('button', { name: 'Check now' }).click();
  await expect(page.getByTestId('update-status')).toHaveText('Check failed');
  await expect(page.getByTestId('update-last-checked')).not.toHaveText('Never');
});
