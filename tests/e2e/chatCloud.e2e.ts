import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, type Backend, type BackendFolders } from './backend';
import { lastUserText, startCloudFake, textReply, toolReply, type CloudFake, type Reply } from './cloudFake';
import { solidPng } from './documentFixtures';
import { chatEntries, omnibox, openDocument } from './pageSteps';
import { openSignedIn, startCloudBackend, startSignInFakes, type SignInFakes } from './signedIn';

// Signed-in chat turns on the cloud, against the loopback fakes of the sign-in backend and of the
// cloud proxy, whose script plays the model.

let fakes: SignInFakes;
let cloud: CloudFake;
let folders: BackendFolders;
let backend: Backend;
let documents: string;

async function start(replies: readonly Reply[], env: NodeJS.ProcessEnv = {}) {
  cloud = await startCloudFake(replies);
  backend = await startCloudBackend(folders, fakes, cloud.origin, env);
}

test.beforeEach(async () => {
  fakes = await startSignInFakes();
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-chat-'));
});

test.afterEach(async () => {
  await backend?.stop();
  await cloud?.stop();
  await fakes.stop();
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

/** Signs in and opens a lease (or `text`) in the editor. */
async function openLease(page: Page, text = '---\nid: doc_0123456789ab\n---\n# Lease\n\nThe notice period is 30 days.\n') {
  const file = path.join(documents, 'lease.md');
  writeFileSync(file, text);
  await openSignedIn(page, backend, fakes.auth, { emptyState: true });
  await openDocument(page, folders, file, fakes.keyring.env);
  return file;
}

async function send(page: Page, text: string) {
  await omnibox(page).fill(text);
  await omnibox(page).press('Enter');
}

test('a question card’s answer resumes the agent', async ({ page }) => {
  test.setTimeout(90_000);
  const question = { context: 'Before I rewrite it:', prompts: [{ id: 'tone', question: 'Which   tone?', type: 'choice', required: true, options: [{ value: 'formal', label: 'Formal' }, { value: 'casual', label: 'Casual' }] }] };
  await start([toolReply('prompt_user', question), textReply('Formal it is.')]);
  await openLease(page);

  await send(page, 'Rewrite the notice clause');
  const card = page.getByTestId('choice-card');
  await expect(card).toContainText('Input Required');
  await expect(card).toContainText('Before I rewrite it:');
  const submit = card.getByRole('button', { name: 'Submit Answers' });
  await expect(submit).toBeDisabled();
  await card.getByRole('option', { name: 'Formal' }).click();
  await submit.click();

  await expect(card).toContainText('✅ Answered');
  await expect(chatEntries(page, 'assistant').last()).toContainText('Formal it is.');
  const requests = cloud.requests();
  expect(requests).toHaveLength(2);
  expect(lastUserText(requests[1]!)).toContain('User answered:\n- Which tone?: formal');
});

test('messages typed during a turn go out in order, each after the one before', async ({ page }) => {
  test.setTimeout(90_000);
  await start([textReply('One.', 3_000), textReply('Two.'), textReply('Three.')]);
  await openLease(page);

  await send(page, 'first question');
  await expect(page.getByTestId('chat-typing')).toBeVisible();
  await send(page, 'second question');
  await send(page, 'third question');
  await expect(page.getByLabel('Queued messages')).toContainText('second question');
  await expect(page.getByLabel('Queued messages')).toContainText('third question');

  await expect(chatEntries(page, 'assistant')).toHaveCount(3, { timeout: 30_000 });
  await expect(chatEntries(page, 'assistant')).toHaveText(['One.', 'Two.', 'Three.']);
  await expect(chatEntries(page, 'user')).toHaveText(['first question', 'second question', 'third question']);
  expect(cloud.requests().map(lastUserText)).toEqual([expect.stringContaining('first question'), expect.stringContaining('second question'), expect.stringContaining('third question')]);
});

test('a pasted image is sent with the message and shown again after a reload', async ({ page }) => {
  test.setTimeout(90_000);
  await start([textReply('A red square.')]);
  await openLease(page);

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

  await expect(chatEntries(page, 'assistant')).toContainText('A red square.');
  const user = chatEntries(page, 'user');
  await expect(user.getByRole('img', { name: 'square.png' })).toBeVisible();
  expect(JSON.stringify(cloud.requests()[0])).toContain('image/png');

  await page.goto(await backend.pageAddress());
  await expect(page.locator('.cm-content')).toBeVisible();
  const image = chatEntries(page, 'user').getByRole('img', { name: 'square.png' });
  await expect(image).toBeVisible();
  await expect.poll(() => image.evaluate((element) => (element as HTMLImageElement).naturalWidth)).toBe(24);
});

test('an image the agent viewed is a reading result: its pixels go to the model, and the chat makes no entry of it', async ({ page }) => {
  test.setTimeout(90_000);
  const dialogScript = path.join(documents, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: documents }]));
  await start([toolReply('view_image', { path: 'scan.png' }), textReply('The scan is a red square.')], { OSTREL_DIALOG_SCRIPT: dialogScript });
  writeFileSync(path.join(documents, 'scan.png'), solidPng(12, 8, [200, 0, 0]));
  const dropped: string[] = [];
  page.on('console', (message) => {
    if (message.text().includes('No parser branch')) dropped.push(message.text());
  });
  await openLease(page, '---\nid: doc_0123456789ab\n---\n# Lease\n\n![scan](scan.png)\n');
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(page.getByTestId('explorer').getByRole('treeitem', { name: 'lease.md', exact: true })).toBeVisible();

  await send(page, 'What does the scan show?');
  const answer = chatEntries(page, 'assistant').last();
  await expect(answer).toContainText('The scan is a red square.');
  await expect(answer).toContainText('Image');
  const requests = cloud.requests();
  expect(requests).toHaveLength(2);
  expect(JSON.stringify(requests[1])).toContain('image/png');
  await expect(page.getByTestId('chat-list').locator('[data-message-type]')).toHaveCount(2);
  expect(dropped).toEqual([]);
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
  const file = await openLease(page, original);

  await send(page, 'Lengthen the notice period and make rent weekly');
  const review = page.getByTestId('edit-review-card');
  await expect(review).toContainText('2 changes pending review');
  // The turn stopped for the review: nothing says the work is done before the user has seen it.
  await expect(page.getByTestId('chat-list')).not.toContainText('Done.');
  const bar = page.getByTestId('staged-edits-bar');
  await expect(bar).toBeVisible();
  expect(readFileSync(file, 'utf8')).toBe(original);

  await bar.getByRole('button', { name: 'Accept this change' }).click();
  await bar.getByRole('button', { name: 'Reject this change' }).click();
  await expect(review).toContainText('Accepted 1/2, rejected 1/2 changes');
  await expect.poll(() => readFileSync(file, 'utf8')).toBe(original.replace('30 days', '60 days'));
  await expect(chatEntries(page, 'assistant').last()).toContainText('Thanks for the review.');
  const requests = cloud.requests();
  expect(lastUserText(requests.at(-1)!)).toContain("User reviewed edits: Accepted 1/2 changes.\n- Rejected: replace 'monthly' → 'weekly'");
  // The report is the agent's context: a system line in the chat, not a message the user sent.
  await expect(page.getByTestId('reply-line')).toHaveText("User reviewed edits: Accepted 1/2 changes.\n- Rejected: replace 'monthly' → 'weekly'");
  await expect(chatEntries(page, 'user')).toHaveCount(2);
  await expect(chatEntries(page, 'user').first()).toContainText('Lengthen the notice period and make rent weekly');
  await expect(chatEntries(page, 'user').last().getByTestId('reply-line')).toBeVisible();
});

test('a turn that ends while another document is shown marks its Open Files row, and opening the document clears the mark', async ({ page }) => {
  test.setTimeout(90_000);
  // The answer is held long enough for the user to move to the other document first.
  await start([textReply('The notice period is 30 days.', 5_000)]);
  const file = await openLease(page);
  const other = path.join(documents, 'other.md');
  writeFileSync(other, '# Other\n\nNothing here.\n');

  await send(page, 'How long is the notice period?');
  await expect(page.getByTestId('chat-typing')).toBeVisible();
  openInRunningBackend(folders, [other], fakes.keyring.env);
  await expect(page.locator('.cm-content')).toContainText('Nothing here.');

  const close = page.locator(`[data-reorder-list="open"][data-path="${file}"]`).getByRole('button', { name: /^Close / });
  await expect(close).toHaveAttribute('title', 'Finished', { timeout: 30_000 });
  await page.getByRole('tab', { name: /lease\.md/ }).click();
  await expect(page.locator('.cm-content')).toContainText('The notice period is 30 days.');
  await expect(close).toHaveAttribute('title', 'Close file');
  await expect(chatEntries(page, 'assistant').last()).toContainText('The notice period is 30 days.');
});

test('the Open Files row of a document whose chat answers cancels the chat, and the question goes back to the omnibox', async ({ page }) => {
  test.setTimeout(90_000);
  await start([textReply('Too late.', 30_000)]);
  const file = await openLease(page);

  await send(page, 'How long is the notice period?');
  await expect(page.getByTestId('chat-typing')).toBeVisible();
  const row = page.locator(`[data-reorder-list="open"][data-path="${file}"]`);
  await row.getByRole('button', { name: 'Cancel AI chat' }).click();
  await expect(page.getByTestId('chat-typing')).toHaveCount(0);
  await expect(omnibox(page)).toHaveValue('How long is the notice period?');
  await expect(row.getByRole('button', { name: /^Close / })).toHaveAttribute('title', 'Close file');
  await expect(chatEntries(page, 'user')).toHaveCount(0);
});

/** A reply of the cloud service that refuses the request. */
const failedReply = (message: string, delayMs = 0): Reply => ({ status: 400, ...(delayMs > 0 ? { delay_ms: delayMs } : {}), json: { error: message, code: 'refused' } });

const storedTypes = async (documentId: string) =>
  ((await invokeCommand(backend, 'get_chat_messages', { documentId })) as { messageType: string; content?: string | null }[]).map((row) => `${row.messageType}:${row.content ?? ''}`);

test('after Stop, the stopped turn’s late failure is dropped and the next question gets its own answer', async ({ page }) => {
  test.setTimeout(90_000);
  // The stopped question's reply fails late; the next question's reply comes at once.
  await start([failedReply('The model did not respond in time.', 6_000), textReply('The notice period is 30 days.')]);
  await openLease(page);

  await send(page, 'first question');
  await expect(page.getByTestId('chat-typing')).toBeVisible();
  // Stopped once the cloud has the question, so that its late failure is the one the cloud holds
  // back: on a loaded machine a Stop before that sends nothing, and the next question gets that reply.
  await expect.poll(() => cloud.requests().length).toBe(1);
  await page.getByRole('button', { name: 'Stop generation (Esc)' }).click();
  await expect(page.getByTestId('chat-typing')).toHaveCount(0);
  await expect(omnibox(page)).toHaveValue('first question');

  await send(page, 'How long is the notice period?');
  await expect(chatEntries(page, 'assistant')).toHaveText(['The notice period is 30 days.'], { timeout: 30_000 });
  // Past the stopped turn's late failure: nothing of it reaches the chat or the history.
  await page.waitForTimeout(7_000);
  await expect(chatEntries(page, 'assistant')).toHaveText(['The notice period is 30 days.']);
  await expect(chatEntries(page, 'execution_progress')).toHaveCount(0);
  await expect(page.getByTestId('chat-typing')).toHaveCount(0);
  await expect.poll(() => storedTypes('doc_0123456789ab')).toEqual(['user:How long is the notice period?', 'assistant:The notice period is 30 days.']);
});

test('a failed turn shows as an error entry, is not stored as an answer, and Retry asks again', async ({ page }) => {
  test.setTimeout(90_000);
  await start([failedReply('The cloud is down.'), textReply('The notice period is 30 days.')]);
  await openLease(page);

  await send(page, 'How long is the notice period?');
  const error = page.getByTestId('turn-error');
  await expect(error.getByRole('alert')).toContainText('The cloud is down.', { timeout: 30_000 });
  await expect(chatEntries(page, 'assistant')).toHaveCount(0);
  await expect.poll(() => storedTypes('doc_0123456789ab')).toEqual(['user:How long is the notice period?', 'execution_progress:']);

  // The error entry stays over a reload, still as an error.
  await page.reload();
  await expect(page.getByTestId('turn-error')).toContainText('The cloud is down.');

  await page.getByTestId('turn-error').getByRole('button', { name: 'Retry' }).click();
  await expect(chatEntries(page, 'assistant')).toHaveText(['The notice period is 30 days.'], { timeout: 30_000 });
  await expect(page.getByTestId('turn-error')).toHaveCount(0);
  await expect(chatEntries(page, 'user')).toHaveText(['How long is the notice period?']);
  expect(cloud.requests().map(lastUserText)).toEqual([expect.stringContaining('notice period'), expect.stringContaining('notice period')]);
});

test('a turn whose cloud cannot be reached says so in the user\'s words, with the transport\'s text under Details', async ({ page }) => {
  await start([textReply('Never sent.')]);
  await openLease(page);
  await cloud.stop();

  await send(page, 'How long is the notice period?');
  const error = page.getByTestId('turn-error');
  await expect(error.getByRole('alert')).toHaveText('The cloud service could not be reached. Check your connection and try again.', { timeout: 30_000 });
  const details = error.locator('details');
  await expect(details.locator('pre')).toBeHidden();
  await details.getByText('Details').click();
  await expect(details.locator('pre')).toContainText(`Could not connect to ${cloud.origin}`);
});

for (const decision of ['Accept', 'Reject'] as const) {
  test(`${decision.toLowerCase()}ing a staged edit keeps the tab's own unsaved line unsaved, on screen and off the disk`, async ({ page }) => {
    test.setTimeout(90_000);
    await start([toolReply('edit_document', { operations: [{ action: 'replace', find: 'paid monthly', replace: 'paid every month' }] }), textReply('Thanks for the review.')]);
    const original = '---\nid: doc_0123456789ab\n---\n\n# Lease\n\nThe notice period is 30 days.\n\nRent is paid monthly.\n';
    const file = await openLease(page, original);
    await page.locator('.cm-line', { hasText: 'The notice period is 30 days.' }).click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('MY UNSAVED DRAFT LINE');
    await expect(page.getByTestId('window-title')).toContainText('•');

    await send(page, 'Reword the rent sentence');
    const bar = page.getByTestId('staged-edits-bar');
    await expect(bar).toBeVisible();
    await bar.getByRole('button', { name: `${decision} this change` }).click();
    await expect(page.getByTestId('edit-review-card')).toContainText(decision === 'Accept' ? 'Accepted' : 'Rejected');
    await expect(chatEntries(page, 'assistant').last()).toContainText('Thanks for the review.');

    const content = page.locator('.cm-content');
    await expect(content).toContainText('MY UNSAVED DRAFT LINE');
    await expect(content).toContainText(decision === 'Accept' ? 'Rent is paid every month.' : 'Rent is paid monthly.');
    await expect(page.getByTestId('window-title')).toContainText('•');
    expect(readFileSync(file, 'utf8')).toBe(original);

    // The user's own Save writes it all.
    await content.click();
    await page.keyboard.press('Control+S');
    await expect.poll(() => readFileSync(file, 'utf8')).toContain('MY UNSAVED DRAFT LINE');
    expect(readFileSync(file, 'utf8')).toContain(decision === 'Accept' ? 'Rent is paid every month.' : 'Rent is paid monthly.');
    await expect(page.getByTestId('window-title')).not.toContainText('•');
  });
}
