import { expect, test } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, type Backend, type BackendFolders } from './backend';
import { lastUserText, startCloudFake, textReply, type CloudFake, type Reply } from './cloudFake';
import { chatEntries, openDocument } from './pageSteps';
import { openSignedIn, startCloudBackend, startSignInFakes, type SignInFakes } from './signedIn';

// A recipe run over a document too large for one call: the back end runs it in sections on the
// loopback fake of the cloud proxy, and the sections that failed can be run again from the card.

let fakes: SignInFakes;
let cloud: CloudFake;
let folders: BackendFolders;
let backend: Backend;
let documents: string;

test.beforeEach(async () => {
  fakes = await startSignInFakes();
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-batch-'));
});

test.afterEach(async () => {
  await backend?.stop();
  await cloud?.stop();
  await fakes.stop();
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

/** "## Part i" headings over paragraphs of about `partBytes` each. */
function largeDocument(parts: number, partBytes: number): string {
  const sentence = 'The parties agree to the terms set out in this section. ';
  let text = '---\nid: doc_0123456789d1\n---\n';
  for (let part = 1; part <= parts; part += 1) text += `## Part ${part}\n\n${sentence.repeat(Math.ceil(partBytes / sentence.length))}\n\n`;
  return text;
}

const cutOff = (text: string): Reply => ({
  json: { content: [{ type: 'text', text }], model: 'claude-test', stop_reason: 'max_tokens', usage: { input_tokens: 100, output_tokens: 10 } },
});

test('a quick action’s batch run with a failed section shows the retry line, and a retry that succeeds removes it', async ({ page }) => {
  test.setTimeout(120_000);
  mkdirSync(path.join(folders.dataDir, 'ostrels'), { recursive: true });
  writeFileSync(
    path.join(folders.dataDir, 'ostrels', 'gist.yaml'),
    'id: gist\nname: Gist\ndescription: The gist of each part\noutput:\n  type: text\ntemplate: |\n  Give the gist.\n\n  {{content}}\n',
  );
  // Three sections: the second is cut off, then the merge; the retry runs the second again and merges.
  cloud = await startCloudFake([textReply('First.'), cutOff('Sec'), textReply('Third.'), textReply('Merged.'), textReply('Second, whole.'), textReply('Merged again.')]);
  backend = await startCloudBackend(folders, fakes, cloud.origin);
  await invokeCommand(backend, 'update_ostrels_ui_placement', { placement: 'quick_actions', settings: { enabled: true, items: ['gist'] } });
  const file = path.join(documents, 'contract.md');
  writeFileSync(file, largeDocument(3, 70_000));

  await openSignedIn(page, backend, fakes.auth);
  await openDocument(page, folders, file, fakes.keyring.env);

  await page.getByRole('toolbar', { name: 'Quick actions' }).getByRole('button', { name: 'Run Gist' }).click();

  const card = chatEntries(page, 'text_result');
  await expect(card).toContainText('Merged.', { timeout: 60_000 });
  const retry = page.getByTestId('batch-retry');
  await expect(retry).toContainText('1 of 3 sections couldn’t be analysed');
  expect(cloud.requests()).toHaveLength(4);

  await retry.getByRole('button', { name: 'Retry failed sections' }).click();
  await expect(card).toContainText('Merged again.', { timeout: 60_000 });
  await expect(retry).toHaveCount(0);
  const requests = cloud.requests();
  expect(requests).toHaveLength(6);
  expect(lastUserText(requests[4]!)).toContain('## Part 2');
});
