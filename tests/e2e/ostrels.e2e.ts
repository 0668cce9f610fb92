import { expect, test, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { chatEntries, omnibox, openDocument } from './pageSteps';
import { openSignedIn, startCloudBackend, startSignInFakes, type SignInFakes } from './signedIn';
import { installTinyModel, TINY_ENDING_ANSWER } from './tinyModel';
import { chatAnswer, startMakerApiFake, streamedAnswer, type ChatReply, type MakerApiFake } from './makerApiFake';

// Ostrel runs through `ostrel serve`: on the tiny local model, and on the cloud, where the page asks
// the maker's API (its loopback fake) itself. Each test has a back end of its own.

let folders: BackendFolders;
let backend: Backend | undefined;
let documents: string;
let fakes: SignInFakes | undefined;
let maker: MakerApiFake | undefined;

test.beforeEach(() => {
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-ostrels-'));
});

test.afterEach(async () => {
  await backend?.stop();
  await maker?.stop();
  await fakes?.stop();
  backend = maker = fakes = undefined;
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

function writeDocument(name: string, text: string): string {
  const file = path.join(documents, name);
  writeFileSync(file, text);
  return file;
}

/** Picks a recipe in the omnibox's palette. */
async function pickInPalette(page: Page, name: string) {
  await omnibox(page).fill('/');
  await page.getByRole('listbox', { name: 'Commands' }).getByRole('option', { name: new RegExp(name) }).click();
}

test('a text recipe picked in the palette runs on the tiny local model and ends as a text card that says it was cut off', async ({ page }) => {
  test.setTimeout(150_000);
  // The twin that writes one fixed sentence of five tokens, held to three: the server cuts the same
  // answer at the limit every time, and the card must say so. (The random-weight model's words are
  // sometimes refused by the server's reading of the answer.)
  mkdirSync(path.join(folders.dataDir, 'ostrels'), { recursive: true });
  writeFileSync(
    path.join(folders.dataDir, 'ostrels', 'short-note.yaml'),
    'id: short-note\nname: Short Note\ndescription: One line about the text\noutput:\n  type: text\nparams:\n  max_tokens: 3\ntemplate: |\n  Write one line about this text:\n  {{content}}\n',
  );
  backend = await startBackend(folders);
  installTinyModel(folders, { id: 'tiny-chat', role: 'chat', contextLength: 4096, endsAnswers: true });
  await invokeCommand(backend, 'set_setting', { key: 'local_chat_model', value: 'tiny-chat' });
  const file = writeDocument('note.md', '---\nid: doc_0123456789c1\n---\nThis sentense has a speling mistake.\n');
  await page.goto(await backend.pageAddress());
  await openDocument(page, folders, file);

  await pickInPalette(page, 'Short Note');
  await expect(chatEntries(page, 'text_result')).toHaveCount(1, { timeout: 120_000 });
  await expect(chatEntries(page, 'text_result')).toContainText('Short Note');
  await expect(chatEntries(page, 'text_result')).toContainText('The text reads');
  await expect(chatEntries(page, 'text_result')).not.toContainText(TINY_ENDING_ANSWER);
  await expect(chatEntries(page, 'text_result')).toContainText('The answer was cut off at the length limit.');
  await expect(chatEntries(page, 'execution_progress')).toHaveCount(0);
});

test('a broken recipe in the file menu is reported and no command about it is sent', async ({ page }) => {
  mkdirSync(path.join(folders.dataDir, 'ostrels'), { recursive: true });
  writeFileSync(
    path.join(folders.dataDir, 'ostrels', 'broken-tone.yaml'),
    'id: broken-tone\nname: Broken Tone\ndescription: Uses a variable it does not declare\noutput:\n  type: text\ntemplate: |\n  Rewrite this in a {{variables.tone}} tone:\n  {{content}}\n',
  );
  backend = await startBackend(folders);
  await invokeCommand(backend, 'update_ostrels_ui_placement', { placement: 'file_context_menu', settings: { enabled: true, items: ['broken-tone'] } });
  const file = writeDocument('lease.md', '---\nid: doc_0123456789c2\n---\n# Lease\n\nRent is due monthly.\n');
  const sent: string[] = [];
  page.on('request', (request) => {
    const command = new URL(request.url()).pathname.replace(/^\/ipc\//, '');
    if (['resolve_ostrel_chain', 'estimate_ostrel_execution', 'render_ostrel', 'chat'].includes(command)) sent.push(command);
  });
  await page.goto(await backend.pageAddress());
  const recipes = (await invokeCommand(backend, 'list_ostrels')) as { id: string; broken_reasons?: string[] }[];
  expect(recipes.find((recipe) => recipe.id === 'broken-tone')?.broken_reasons?.length).toBeGreaterThan(0);
  await openDocument(page, folders, file);

  await page.getByRole('complementary', { name: 'Explorer' }).getByRole('button', { name: 'lease.md', exact: true }).click({ button: 'right' });
  await page.getByRole('menu', { name: 'Explorer actions' }).getByRole('menuitem', { name: 'Broken Tone' }).click();
  await expect(page.getByText('Failed to start Ostrel')).toBeVisible();
  await expect(page.getByText('Ostrel "Broken Tone" is broken:')).toBeVisible();
  expect(sent).toEqual([]);
  await expect(chatEntries(page, 'execution_progress')).toHaveCount(0);
});

test.describe('on the cloud', () => {
  async function startSignedIn(page: Page, replies: readonly ChatReply[], text: string) {
    fakes = await startSignInFakes();
    maker = await startMakerApiFake(replies, fakes.auth.origin);
    backend = await startCloudBackend(folders, fakes, maker.origin);
    const file = writeDocument('lease.md', text);
    await openSignedIn(page, backend, fakes.auth);
    await openDocument(page, folders, file, fakes.keyring.env);
  }

  test('tokens stream from the maker\'s API into the card, sent with the bearer token and without a model or temperature', async ({ page }) => {
    await startSignedIn(page, [streamedAnswer(['The parties ', 'agree ', 'to the terms.'])], '---\nid: doc_0123456789c3\n---\nThe partys agre to the terms.\n');
    await pickInPalette(page, 'Fix Grammar');
    const card = chatEntries(page, 'text_result');
    await expect(card).toContainText('The parties agree to the terms.');
    await expect(card.getByRole('button', { name: 'Copy' })).toBeVisible();
    const [request] = maker!.requests();
    expect(request?.headers.Authorization ?? request?.headers.authorization).toMatch(/^Bearer [\w-]+\.[\w-]+\.[\w-]+$/);
    expect(request?.body).toMatchObject({ stream: true, client_protocol: 2, model_mode: 'fast' });
    expect(request?.body).not.toHaveProperty('model');
    expect(request?.body).not.toHaveProperty('temperature');
    // A token the sign-in backend did not issue is refused.
    const forged = await fetch(`${maker!.origin}/api/llm/chat`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer e30.e30.c2ln' },
      body: JSON.stringify({ messages: [{ role: 'user', content: 'x' }], client_protocol: 2 }),
    });
    expect(forged.status).toBe(401);
    // The document is untouched: a result enters it only through a review or an action.
    await expect(page.locator('.cm-content')).toContainText('The partys agre to the terms.');
  });

  test('a card made for the whole note inserts while an unrelated paragraph is selected, and never replaces it', async ({ page }) => {
    mkdirSync(path.join(folders.dataDir, 'ostrels'), { recursive: true });
    writeFileSync(
      path.join(folders.dataDir, 'ostrels', 'brief-summary.yaml'),
      'id: brief-summary\nname: Brief Summary\ndescription: One line about the text\noutput:\n  type: text\ntemplate: |\n  Summarise in one line:\n  {{content}}\n',
    );
    await startSignedIn(page, [streamedAnswer(['A lease ', 'in one line.'])], '---\nid: doc_0123456789c7\n---\n# Lease\n\nRent is due monthly.\n\nThe deposit is one month.\n');
    await pickInPalette(page, 'Brief Summary');
    const card = chatEntries(page, 'text_result');
    await expect(card).toContainText('A lease in one line.');

    await page.locator('.cm-line', { hasText: 'Rent is due monthly.' }).click();
    await page.keyboard.press('Home');
    await page.keyboard.press('Shift+End');
    await expect(card.getByRole('button', { name: 'Insert ▾' })).toBeVisible();
    await expect(card.getByRole('button', { name: 'Replace' })).toHaveCount(0);
    await card.getByRole('button', { name: 'Insert ▾' }).click();
    await page.getByRole('menuitem', { name: 'Insert at End' }).click();
    await expect(page.locator('.cm-content')).toContainText('A lease in one line.');
    await expect(page.locator('.cm-content')).toContainText('Rent is due monthly.');
  });

  test('a run on a selection stages a replacement that the review bar accepts', async ({ page }) => {
    await startSignedIn(page, [streamedAnswer(['Rent is due ', 'every month.'])], '---\nid: doc_0123456789c4\n---\n# Lease\n\nRent are due evry month.\n\nThe deposit is one month.\n');
    const line = page.locator('.cm-line', { hasText: 'Rent are due evry month.' });
    await line.click();
    await page.keyboard.press('Home');
    await page.keyboard.press('Shift+End');
    await pickInPalette(page, 'Fix Grammar');
    const bar = page.getByTestId('staged-edits-bar');
    await expect(bar).toBeVisible();
    await expect(chatEntries(page, 'edit_review_result')).toContainText('Fix Grammar — applied to selection');
    await expect(page.locator('.cm-content')).toContainText('Rent are due evry month.');
    await bar.getByRole('button', { name: 'Accept this change' }).click();
    await expect(page.locator('.cm-content')).toContainText('Rent is due every month.');
    await expect(page.locator('.cm-content')).not.toContainText('Rent are due evry month.');
    await expect(page.locator('.cm-content')).toContainText('The deposit is one month.');
  });

  test('a triple-clicked paragraph replaced and accepted keeps its blank line on disk, and its review card shows the outcome after a reload', async ({ page }) => {
    const file = path.join(documents, 'lease.md');
    await startSignedIn(page, [streamedAnswer(['Rent is due ', 'every month.'])], '---\nid: doc_0123456789c5\n---\n# Lease\n\nRent are due evry month.\n\n## Milestones\n\nThe deposit is one month.\n');
    // A triple-click takes the paragraph with its line break.
    await page.locator('.cm-line', { hasText: 'Rent are due evry month.' }).click({ clickCount: 3 });
    await pickInPalette(page, 'Fix Grammar');
    const card = chatEntries(page, 'edit_review_result');
    await expect(card).toContainText('1 change pending review');
    await page.getByTestId('staged-edits-bar').getByRole('button', { name: 'Accept this change' }).click();
    await expect(card).toContainText('Accepted 1/1 changes');
    await expect(card).not.toContainText('pending review');
    await expect.poll(() => readFileSync(file, 'utf8')).toContain('Rent is due every month.\n\n## Milestones\n');

    await expect.poll(async () => JSON.stringify(await invokeCommand(backend!, 'get_chat_messages', { documentId: 'doc_0123456789c5' }))).toContain('"accepted"');
    await page.reload();
    await expect(chatEntries(page, 'edit_review_result')).toContainText('Accepted 1/1 changes');
  });

  test('an annotations result highlights the document and its badge counts the quotes not found', async ({ page }) => {
    const answer = JSON.stringify({
      annotations: [
        { target: { type: 'pattern', text: 'indemnify and hold harmless' }, note: 'You pay for their losses.' },
        { target: { type: 'pattern', text: 'a clause the document does not have' }, note: 'Made up by the model.' },
      ],
    });
    await startSignedIn(page, [streamedAnswer([answer.slice(0, 40), answer.slice(40)])], '---\nid: doc_0123456789c5\n---\n# Terms\n\nThe tenant shall indemnify and hold harmless the landlord.\n');
    await pickInPalette(page, 'Plain-Language Notes');
    const card = chatEntries(page, 'annotations_result');
    await expect(card.locator('[data-badge="highlights"]')).toHaveText('⚠ 1 of 2 highlights applied (1 fragment not found)');
    await expect(page.locator('.cm-content .cm-marker-annotation')).toHaveText('indemnify and hold harmless');
    await card.getByRole('button', { name: 'Annotations in document' }).click();
    await expect(page.locator('.cm-content .cm-marker-annotation')).toHaveCount(0);
  });

  test('cancelling a two-step chain removes its card and sends both cancels', async ({ page }) => {
    mkdirSync(path.join(folders.dataDir, 'ostrels'), { recursive: true });
    const recipe = (id: string, name: string, template: string) =>
      writeFileSync(path.join(folders.dataDir, 'ostrels', `${id}.yaml`), `id: ${id}\nname: ${name}\ndescription: ${name}\noutput:\n  type: text\ntemplate: |\n  ${template}\n`);
    recipe('list-terms', 'List Terms', 'List the terms of:\n  {{content}}');
    recipe('short-summary', 'Short Summary', 'Summarise in one line:\n  {{content}}');
    recipe('terms-digest', 'Terms Digest', '{{chain "list-terms" "short-summary"}}');
    const cancels: { command: string; body: unknown }[] = [];
    let modelCalls = 0;
    page.on('request', (request) => {
      const address = new URL(request.url());
      if (address.pathname === '/api/llm/chat' && request.method() === 'POST') modelCalls += 1;
      const command = address.pathname.replace(/^\/ipc\//, '');
      if (command === 'cancel_chat' || command === 'cancel_ostrel_batch') cancels.push({ command, body: request.postDataJSON() });
    });
    // The first step's answer is held, so the chain is still running when the user stops it.
    await startSignedIn(page, [{ ...chatAnswer('Rent; deposit.'), delay_ms: 60_000 }], '---\nid: doc_0123456789c6\n---\n# Lease\n\nRent is due monthly.\n');
    await pickInPalette(page, 'Terms Digest');
    await expect(chatEntries(page, 'execution_progress')).toContainText('Terms Digest');
    await expect.poll(() => modelCalls).toBe(1);

    await page.getByRole('button', { name: 'Stop generation (Esc)' }).click();
    await expect(chatEntries(page, 'execution_progress')).toHaveCount(0);
    await expect.poll(() => cancels.map((cancel) => cancel.command).sort()).toEqual(['cancel_chat', 'cancel_ostrel_batch']);
    expect(cancels.find((cancel) => cancel.command === 'cancel_chat')?.body).toEqual({ documentId: 'doc_0123456789c6' });
    expect(cancels.find((cancel) => cancel.command === 'cancel_ostrel_batch')?.body).toEqual({ executionId: expect.any(String) });
    await expect(page.getByRole('button', { name: 'Stop generation (Esc)' })).toHaveCount(0);
    await expect(chatEntries(page, 'text_result')).toHaveCount(0);
    // The second step never started.
    expect(modelCalls).toBe(1);
  });
  test('a long text result folds behind its digest and opens and closes again', async ({ page }) => {
    const paragraph = 'The tenant pays the rent on the first day of each month and keeps the flat in good order. ';
    const answer = ['# Lease summary', '', ...Array.from({ length: 24 }, () => paragraph), '', '# Deposit', '', paragraph].join('\n');
    await startSignedIn(page, [streamedAnswer([answer.slice(0, 200), answer.slice(200)])], '---\nid: doc_0123456789c7\n---\nThe partys agre to the terms.\n');
    await pickInPalette(page, 'Fix Grammar');
    const card = chatEntries(page, 'text_result');
    const words = answer.split(/\s+/).filter((word) => word !== '').length;
    const showAll = card.getByRole('button', { name: `Show all · ~${words} words · 2 sections` });
    await expect(showAll).toBeVisible();
    const viewport = card.locator('[data-result-viewport]');
    await expect(viewport).toHaveAttribute('data-result-viewport', 'collapsed');
    const folded = (await viewport.boundingBox())!.height;
    await showAll.click();
    await expect(viewport).toHaveAttribute('data-result-viewport', 'open');
    await expect(card.getByRole('heading', { name: 'Deposit' })).toBeVisible();
    expect((await viewport.boundingBox())!.height).toBeGreaterThan(folded + 200);
    await card.getByRole('button', { name: 'Show less' }).click();
    await expect(viewport).toHaveAttribute('data-result-viewport', 'collapsed');
    await expect(showAll).toBeVisible();
  });

  test('"Check against a playbook" on a risk assessment that could not check missing clauses opens Playbook Check on the document', async ({ page }) => {
    const answer = JSON.stringify({
      overall_status: 'yellow',
      summary: 'One clause needs attention.',
      assessments: [{ status: 'yellow', target: { type: 'pattern', text: 'The tenant shall indemnify the landlord' }, reason: 'Broad indemnity.' }],
      missing_check: 'skipped',
    });
    await startSignedIn(page, [streamedAnswer([answer])], '---\nid: doc_0123456789c8\n---\n# Terms\n\nThe tenant shall indemnify the landlord for every loss.\n');
    await pickInPalette(page, 'Risk Assessment');
    // The recipe asks for its jurisdiction and perspective first.
    await page.getByRole('dialog', { name: 'Risk Assessment' }).getByRole('button', { name: 'Run', exact: true }).click();
    const card = chatEntries(page, 'traffic_light_result');
    await expect(card).toContainText('Missing clauses are not checked on documents analysed in sections.');
    await card.getByRole('button', { name: 'Check against a playbook' }).click();
    const dialog = page.getByRole('dialog', { name: 'Playbook Check' });
    await expect(dialog).toBeVisible();
  });
});
