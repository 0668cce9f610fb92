import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { chatEntries, omnibox } from './pageSteps';
import { installTinyModel, TINY_ENDING_ANSWER } from './tinyModel';

// The chat of a document through `ostrel serve`: each test has a back end of its own, since the AI
// mode, the session and the chat history are the back end's.

let folders: BackendFolders;
let backend: Backend;
let documents: string;

test.beforeEach(() => {
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-chat-'));
});

test.afterEach(async () => {
  await backend?.stop();
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

function writeDocument(name: string, text: string): string {
  const file = path.join(documents, name);
  writeFileSync(file, text);
  return file;
}

async function openDocument(page: Page, file: string) {
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(folders, [file]);
  await expect(page.locator('.cm-content')).toBeVisible();
}

test('on the cloud without a session the sign-in card shows, nothing is sent, and the chat survives a reload', async ({ page }) => {
  backend = await startBackend(folders);
  await invokeCommand(backend, 'set_setting', { key: 'llm_mode', value: 'cloud' });
  const file = writeDocument('lease.md', '---\nid: doc_0123456789ab\n---\n# Lease\n\nThe notice period is 30 days.\n');
  const turns: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/ipc/chat_document_with_tools')) turns.push(request.url());
  });
  await openDocument(page, file);
  await expect(page.getByTestId('chat-empty')).toContainText('Ask questions about this document');

  await omnibox(page).fill('What is the notice period?');
  await omnibox(page).press('Enter');
  await expect(chatEntries(page, 'user')).toContainText('What is the notice period?');
  const card = page.getByTestId('blocker-card');
  await expect(card).toContainText('Sign in to use Cloud AI');
  await expect(card.getByRole('button', { name: 'Sign In' })).toBeVisible();
  await expect(omnibox(page)).toHaveValue('');
  expect(turns).toEqual([]);

  // The history is the back end's: a fresh page reads it back.
  await expect.poll(async () => ((await invokeCommand(backend, 'get_chat_messages', { documentId: 'doc_0123456789ab' })) as unknown[]).length).toBe(2);
  await page.goto(await backend.pageAddress());
  await expect(page.locator('.cm-content')).toContainText('notice period');
  await expect(chatEntries(page, 'user')).toContainText('What is the notice period?');
  await expect(page.getByTestId('blocker-card')).toContainText('Sign in to use Cloud AI');
  expect(turns).toEqual([]);
});

test('one local turn on the tiny model comes to its end with the model\'s answer', async ({ page }) => {
  test.setTimeout(120_000);
  backend = await startBackend(folders);
  installTinyModel(folders, { id: 'tiny-chat', role: 'chat', contextLength: 4096, endsAnswers: true });
  await invokeCommand(backend, 'set_setting', { key: 'local_chat_model', value: 'tiny-chat' });
  const file = writeDocument('note.md', '---\nid: doc_0123456789ac\n---\nA short note.\n');
  await openDocument(page, file);

  await omnibox(page).fill('Say hello.');
  await omnibox(page).press('Enter');
  await expect(chatEntries(page, 'user')).toContainText('Say hello.');
  await expect(page.getByTestId('chat-typing')).toBeVisible();
  // The model that ends its answers says its one sentence.
  await expect(chatEntries(page, 'assistant')).toHaveCount(1, { timeout: 90_000 });
  await expect(page.getByTestId('chat-typing')).toHaveCount(0);
  await expect(chatEntries(page, 'assistant')).toContainText(TINY_ENDING_ANSWER);
  await expect(page.getByTestId('blocker-card')).toHaveCount(0);
});
