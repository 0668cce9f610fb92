import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { pagePublishableKey, startAuthFake, type AuthFake } from './authFake';
import { startSecretService, type SecretService } from './secretService';
import { lastUserText, startCloudFake, textReply, toolReply, type CloudFake, type Reply } from './cloudFake';

// Signed-in chat turns on the cloud, against the loopback fakes of the sign-in backend and of the
// cloud proxy, whose script plays the model.

let auth: AuthFake;
let keyring: SecretService;
let cloud: CloudFake;
let folders: BackendFolders;
let backend: Backend;
let documents: string;

async function start(replies: readonly Reply[]) {
  cloud = await startCloudFake(replies);
  backend = await startBackend(folders, 0, { env: { ...keyring.env, OSTREL_TEST_AUTH_ORIGIN: auth.origin, OSTREL_TEST_CLOUD_ORIGIN: cloud.origin } });
  await auth.configure({ publishable_key: await pagePublishableKey(backend.origin) });
  await invokeCommand(backend, 'set_setting', { key: 'llm_mode', value: 'cloud' });
}

test.beforeEach(async () => {
  auth = await startAuthFake();
  keyring = await startSecretService();
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-chat-'));
});

test.afterEach(async () => {
  await backend?.stop();
  await cloud?.stop();
  await auth.stop();
  await keyring.stop();
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

async function signIn(page: Page) {
  const email = 'ada@example.com';
  await page.getByTestId('status-bar').getByRole('button', { name: 'Sign in' }).click();
  const dialog = page.getByRole('dialog', { name: 'Sign in or sign up' });
  await dialog.getByLabel('Email address').fill(email);
  await dialog.getByRole('button', { name: 'Send verification code' }).click();
  await dialog.getByLabel('Digit 1').focus();
  await page.keyboard.type(await auth.code(email));
  await dialog.getByRole('button', { name: 'Verify' }).click();
  await expect(dialog).toHaveCount(0);
}

async function openSignedIn(page: Page, text = '---\nid: doc_0123456789ab\n---\n# Lease\n\nThe notice period is 30 days.\n') {
  const file = path.join(documents, 'lease.md');
  writeFileSync(file, text);
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  await signIn(page);
  openInRunningBackend(folders, [file], keyring.env);
  await expect(page.locator('.cm-content')).toBeVisible();
  return file;
}

const omnibox = (page: Page) => page.getByRole('textbox', { name: 'Message' });
const entries = (page: Page, type: string) => page.getByTestId('chat-list').locator(`[data-message-type="${type}"]`);

async function send(page: Page, text: string) {
  await omnibox(page).fill(text);
  await omnibox(page).press('Enter');
}

test('a question card’s answer resumes the agent', async ({ page }) => {
  test.setTimeout(90_000);
  const question = { context: 'Before I rewrite it:', prompts: [{ id: 'tone', question: 'Which   tone?', type: 'choice', required: true, options: [{ value: 'formal', label: 'Formal' }, { value: 'casual', label: 'Casual' }] }] };
  await start([toolReply('prompt_user', question), textReply('Formal it is.')]);
  await openSignedIn(page);

  await send(page, 'Rewrite the notice clause');
  const card = page.getByTestId('choice-card');
  await expect(card).toContainText('Input Required');
  await expect(card).toContainText('Before I rewrite it:');
  const submit = card.getByRole('button', { name: 'Submit Answers' });
  await expect(submit).toBeDisabled();
  await card.getByRole('option', { name: 'Formal' }).click();
  await submit.click();

  await expect(card).toContainText('✅ Answered');
  await expect(entries(page, 'assistant').last()).toContainText('Formal it is.');
  const requests = cloud.requests();
  expect(requests).toHaveLength(2);
  expect(lastUserText(requests[1]!)).toContain('User answered:\n- Which tone?: formal');
});

test('messages typed during a turn go out in order, each after the one before', async ({ page }) => {
  test.setTimeout(90_000);
  await start([textReply('One.', 3_000), textReply('Two.'), textReply('Three.')]);
  await openSignedIn(page);

  await send(page, 'first question');
  await expect(page.getByTestId('chat-typing')).toBeVisible();
  await send(page, 'second question');
  await send(page, 'third question');
  await expect(page.getByLabel('Queued messages')).toContainText('second question');
  await expect(page.getByLabel('Queued messages')).toContainText('third question');

  await expect(entries(page, 'assistant')).toHaveCount(3, { timeout: 30_000 });
  await expect(entries(page, 'assistant')).toHaveText(['One.', 'Two.', 'Three.']);
  await expect(entries(page, 'user')).toHaveText(['first question', 'second question', 'third question']);
  expect(cloud.requests().map(lastUserText)).toEqual([expect.stringContaining('first question'), expect.stringContaining('second question'), expect.stringContaining('third question')]);
});

test('a pasted image is sent with the message and shown again after a reload', async ({ page }) => {
  test.setTimeout(90_000);
  await start([textReply('A red square.')]);
  await openSignedIn(page);

  await omnibox(page).focus();
  await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 24;
    canvas.height = 16;
    const context = canvas.getContext('2d')!;
    context.fillStyle = '#c00';
    context.fillRect(0, 0, 24, 16);
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((made) => resolve(made!), 'image/png'));
    const data = new DataTransfer();
    data.items.add(new File([blob], 'square.png', { type: 'image/png' }));
    document.activeElement!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await expect(page.getByRole('button', { name: 'Remove image' })).toBeVisible();
  await send(page, 'What is in the picture?');

  await expect(entries(page, 'assistant')).toContainText('A red square.');
  const user = entries(page, 'user');
  await expect(user.getByRole('img', { name: 'square.png' })).toBeVisible();
  expect(JSON.stringify(cloud.requests()[0])).toContain('image/png');

  await page.goto(await backend.pageAddress());
  await expect(page.locator('.cm-content')).toBeVisible();
  const image = entries(page, 'user').getByRole('img', { name: 'square.png' });
  await expect(image).toBeVisible();
  await expect.poll(() => image.evaluate((element) => (element as HTMLImageElement).naturalWidth)).toBe(24);
});

test('proposed edits are staged, and the reviewed file changes only by the accepted edit, the review reported to the agent', async ({ page }) => {
  test.setTimeout(90_000);
  const edits = {
    operations: [
      { action: 'replace', find: '30 days', replace: '60 days' },
      { action: 'replace', find: 'monthly', replace: 'weekly' },
    ],
  };
  await start([toolReply('edit_document', edits), textReply('Thanks for the review.')]);
  const original = '---\nid: doc_0123456789ab\n---\n\n# Lease\n\nThe notice period is 30 days.\n\nRent is paid monthly.\n';
  const file = await openSignedIn(page, original);

  await send(page, 'Lengthen the notice period and make rent weekly');
  const review = page.getByTestId('edit-review-card');
  await expect(review).toContainText('2 changes pending review');
  const bar = page.getByTestId('staged-edits-bar');
  await expect(bar).toBeVisible();
  expect(readFileSync(file, 'utf8')).toBe(original);

  await bar.getByRole('button', { name: 'Accept this change' }).click();
  await bar.getByRole('button', { name: 'Reject this change' }).click();
  await expect(review).toContainText('Accepted 1/2, rejected 1/2 changes');
  await expect.poll(() => readFileSync(file, 'utf8')).toBe(original.replace('30 days', '60 days'));
  await expect(entries(page, 'assistant').last()).toContainText('Thanks for the review.');
  const requests = cloud.requests();
  expect(lastUserText(requests.at(-1)!)).toContain("User reviewed edits: Accepted 1/2 changes.\n- Rejected: replace 'monthly' → 'weekly'");
});

test('a turn that ends while another document is shown marks its Open Files row, and opening the document clears the mark', async ({ page }) => {
  test.setTimeout(90_000);
  // The answer is held long enough for the user to move to the other document first.
  await start([textReply('The notice period is 30 days.', 5_000)]);
  const file = await openSignedIn(page);
  const other = path.join(documents, 'other.md');
  writeFileSync(other, '# Other\n\nNothing here.\n');

  await send(page, 'How long is the notice period?');
  await expect(page.getByTestId('chat-typing')).toBeVisible();
  openInRunningBackend(folders, [other], keyring.env);
  await expect(page.locator('.cm-content')).toContainText('Nothing here.');

  const close = page.locator(`[data-reorder-list="open"][data-path="${file}"]`).getByRole('button', { name: /^Close / });
  await expect(close).toHaveAttribute('title', 'Finished', { timeout: 30_000 });
  await page.getByRole('tab', { name: /lease\.md/ }).click();
  await expect(page.locator('.cm-content')).toContainText('The notice period is 30 days.');
  await expect(close).toHaveAttribute('title', 'Close file');
  await expect(entries(page, 'assistant').last()).toContainText('The notice period is 30 days.');
});

test('the Open Files row of a document whose chat answers cancels the chat, and the question goes back to the omnibox', async ({ page }) => {
  test.setTimeout(90_000);
  await start([textReply('Too late.', 30_000)]);
  const file = await openSignedIn(page);

  await send(page, 'How long is the notice period?');
  await expect(page.getByTestId('chat-typing')).toBeVisible();
  const row = page.locator(`[data-reorder-list="open"][data-path="${file}"]`);
  await row.getByRole('button', { name: 'Cancel AI chat' }).click();
  await expect(page.getByTestId('chat-typing')).toHaveCount(0);
  await expect(omnibox(page)).toHaveValue('How long is the notice period?');
  await expect(row.getByRole('button', { name: /^Close / })).toHaveAttribute('title', 'Close file');
  await expect(entries(page, 'user')).toHaveCount(0);
});
