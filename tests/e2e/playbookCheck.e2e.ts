import { expect, test, type Locator, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, type Backend } from './backend';
import { startCloudFake, textReply, type CloudFake } from './cloudFake';
import { chatEntries, omnibox } from './pageSteps';
import { openSignedIn, startCloudBackend, startSignInFakes, type SignInFakes } from './signedIn';

// Playbook Check from the Explorer's file menu of a contract: the playbook is chosen, reviewed and
// approved, and the check runs on the cloud, whose fake proxy plays the model's verdicts.

const PLAYBOOK =
  '# Playbook: Supply terms\n\n## Liability cap\n- Preferred: Liability is capped at twelve months of fees.\n- Model wording: Each party liability is capped at the fees paid in the last twelve months.\n\n## Governing law\n- Preferred: The laws of England apply.\n\n' +
  '## Confidentiality\n- Preferred: Both parties keep the terms confidential.\n- Required: yes\n- Model wording: "Each party keeps the terms of this agreement confidential."\n';
const CONTRACT = '---\nid: doc_00000000pb01\n---\n# Supply agreement\n\nThe supplier accepts unlimited liability for all losses.\n\nThe laws of England apply.\n';

// The model's verdicts on the contract: it knows the positions by their running numbers.
const FINDINGS = {
  findings: [
    { position: 'p01', verdict: 'meets_neither', quote: 'The supplier accepts unlimited liability for all losses.', reason: 'No cap on liability.' },
    { position: 'p02', verdict: 'meets_preferred', quote: 'The laws of England apply.', reason: 'As preferred.' },
    { position: 'p03', verdict: 'not_in_section', quote: '', reason: '' },
  ],
};

let scratch: string;
let workspace: string;
let dialogScript: string;
let fakes: SignInFakes;
let cloud: CloudFake;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-playbook-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(path.join(workspace, 'playbooks'), { recursive: true });
  writeFileSync(path.join(workspace, 'contract.md'), CONTRACT);
  writeFileSync(path.join(workspace, 'playbooks', 'supply.playbook.md'), PLAYBOOK);
  dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  fakes = await startSignInFakes();
});

test.afterEach(async () => {
  await backend?.stop();
  await cloud?.stop();
  await fakes.stop();
  if (backend !== undefined) removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

// A playbook recipe of the user's own, with a field the dialog asks for.
const CLAUSE_FOCUS = [
  'id: clause-focus',
  'name: Clause Focus',
  'description: A playbook check with a closer look at one subject',
  'output:',
  '  type: playbook_verdicts',
  'batch:',
  '  shared_context: definitions',
  'variables:',
  '  focus:',
  '    type: text',
  '    label: Focus',
  'template: |',
  '  Look closely at {{variables.focus}}.',
  '  Contract section:',
  '  {{{content}}}',
  'system: |',
  '  Answer with JSON only, shaped like {"findings": []}',
  '',
].join('\n');

async function start(verdicts: string, recipes: Readonly<Record<string, string>> = {}) {
  cloud = await startCloudFake([textReply(verdicts)]);
  const folders = makeFolders();
  for (const [name, text] of Object.entries(recipes)) {
    mkdirSync(path.join(folders.dataDir, 'ostrels'), { recursive: true });
    writeFileSync(path.join(folders.dataDir, 'ostrels', name), text);
  }
  backend = await startCloudBackend(folders, fakes, cloud.origin, { OSTREL_DIALOG_SCRIPT: dialogScript });
}

async function openWorkspace(page: Page) {
  await openSignedIn(page, backend, fakes.auth);
  const explorer = page.getByTestId('explorer');
  await explorer.getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(page.getByRole('treeitem', { name: 'contract.md', exact: true })).toBeVisible();
}

/** Chooses the workspace's playbook (the list also holds the template library's starters), then reviews and approves it. */
async function approveThePlaybook(page: Page, dialog: Locator) {
  await dialog.getByRole('option', { name: 'supply.playbook.md' }).click();
  await dialog.getByRole('button', { name: 'Review and approve' }).click();
  await page.getByRole('dialog', { name: 'Review playbook' }).getByRole('button', { name: 'Approve and use' }).click();
}

test('a contract is checked against a playbook chosen, reviewed and approved in the dialog', async ({ page }) => {
  test.setTimeout(90_000);
  await start(JSON.stringify(FINDINGS));
  await openWorkspace(page);

  await page.getByRole('treeitem', { name: 'contract.md', exact: true }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Playbook Check…', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Playbook Check' });
  const options = dialog.getByRole('listbox', { name: 'Playbooks' }).getByRole('option');
  // The workspace's playbook and the four starter playbooks of the template library.
  await expect(options).toHaveCount(5);
  const row = dialog.getByRole('option', { name: 'supply.playbook.md' });
  await expect(row).toContainText('Supply terms');
  await expect(row).toContainText('supply.playbook.md · 3 positions · Not approved');
  await row.click();
  await expect(dialog.getByText('Review this playbook before the first check.')).toBeVisible();
  await dialog.getByRole('button', { name: 'Review and approve' }).click();

  const review = page.getByRole('dialog', { name: 'Review playbook' });
  await expect(review).toContainText('During a check the model sees only Preferred, Acceptable and Unacceptable.');
  await expect(review).toContainText('Liability is capped at twelve months of fees.');
  await review.getByRole('button', { name: 'Approve and use' }).click();
  await expect(review).toHaveCount(0);
  await expect(row).toContainText('Approved');
  const run = dialog.getByRole('button', { name: 'Run', exact: true });
  await expect(run).toBeEnabled();
  await run.click();
  await expect(dialog).toHaveCount(0);

  await expect(chatEntries(page, 'playbook_result')).toHaveCount(1, { timeout: 30_000 });
  await expect(page.locator('.cm-content .cm-marker-assessment')).toHaveText(['The supplier accepts unlimited liability for all losses.']);
  const card = page.getByTestId('playbook-result-card');
  await expect(card).toContainText('Supply terms');
  await expect(card).toContainText('2 to decide on. Decided 0 of 2.');
  await expect(card.locator('[data-group="deviation"]')).toContainText('No cap on liability.');
  await expect(card.locator('[data-badge="highlights"]')).toHaveText('✓ 1 highlight applied');
  expect(cloud.requests().length).toBeGreaterThan(0);
  expect(readFileSync(path.join(workspace, 'contract.md'), 'utf8')).toBe(CONTRACT);

  // The highlights overview: the findings by group; hiding them offers an Undo.
  await page.locator('button[title="2 assessments — click to review"]').click();
  const overview = page.getByRole('dialog', { name: 'Assessments' });
  await expect(overview.locator('[data-group="red"]')).toContainText('Deviation (1)');
  await expect(overview.locator('[data-group="document"]')).toContainText('Not in document (1)');
  await overview.getByRole('button', { name: 'Hide highlights' }).click();
  await expect(page.locator('.cm-content .cm-marker-assessment')).toHaveCount(0);
  await page.locator('[data-sonner-toast]').filter({ hasText: 'Highlights hidden' }).getByRole('button', { name: 'Undo' }).click();
  await expect(page.locator('.cm-content .cm-marker-assessment')).toHaveCount(1);
  // Its fix button hands the finding to the editor, which opens the finding card.
  await page.locator('button[title="2 assessments — click to review"]').click();
  await overview.locator('[data-group="red"]').getByRole('button', { name: 'Suggest a fix' }).click();
  await expect(page.getByTestId('finding-card')).toContainText('Liability cap');
  await page.getByTestId('finding-card').getByRole('button', { name: 'Close' }).click();
  await expect(page.getByTestId('finding-card')).toHaveCount(0);

  // The finding card from the passage's gutter dot: dismissed, then brought back with Undo.
  const dot = page.locator('.cm-marker-assessment-gutter [data-marker-id]').first();
  await dot.click();
  const finding = page.getByTestId('finding-card');
  await expect(finding).toContainText('Deviation');
  await expect(finding).toContainText('Liability cap');
  await expect(finding).toContainText('Preferred: Liability is capped at twelve months of fees.');
  await finding.getByRole('button', { name: 'Dismiss' }).click();
  await expect(page.locator('.cm-content .cm-marker-assessment')).toHaveCount(0);
  await page.getByRole('dialog', { name: 'Finding' }).getByRole('button', { name: 'Undo' }).click();
  await expect(page.locator('.cm-content .cm-marker-assessment')).toHaveCount(1);

  // Fix asks for suggestions with the position's preferred and model wording.
  const before = cloud.requests().length;
  await dot.click();
  await finding.getByRole('button', { name: 'Fix' }).click();
  await expect.poll(() => cloud.requests().length).toBeGreaterThan(before);
  const fixRequest = JSON.stringify(cloud.requests().at(-1));
  expect(fixRequest).toContain('Liability is capped at twelve months of fees.');
  expect(fixRequest).toContain('the fees paid in the last twelve months.');
});

test('a missing clause accepted for this contract stays in the file after a save and shows after a reload', async ({ page }) => {
  test.setTimeout(120_000);
  await start(JSON.stringify({ findings: ['p01', 'p02', 'p03'].map((position) => ({ position, verdict: 'not_in_section', quote: '', reason: '' })) }));
  await openWorkspace(page);
  await page.getByRole('treeitem', { name: 'contract.md', exact: true }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Playbook Check…', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Playbook Check' });
  await approveThePlaybook(page, dialog);
  await dialog.getByRole('button', { name: 'Run', exact: true }).click();

  const card = page.getByTestId('playbook-result-card');
  const missing = card.locator('[data-group="missing"]');
  await expect(missing).toContainText('Confidentiality');
  await expect(missing.getByRole('button', { name: 'Insert model wording' })).toBeEnabled();
  await missing.getByRole('button', { name: 'Accept for this contract' }).click();
  await missing.getByLabel('Note for this decision').fill('agreed by phone');
  await missing.getByRole('button', { name: 'Accept', exact: true }).click();
  await expect(missing).toContainText('Accepted for this contract on');
  await expect(missing).toContainText(': agreed by phone');
  const file = path.join(workspace, 'contract.md');
  await expect.poll(() => readFileSync(file, 'utf8')).toContain('agreed by phone');

  // A save from the editor keeps the decision the back end wrote.
  await page.locator('.cm-content').click();
  await page.keyboard.press('End');
  await page.keyboard.type(' Signed.');
  // The edit makes the check stale: the pill offers a new one.
  await expect(page.locator('button[title="The document changed since its check against Supply terms. Check it again"]')).toHaveText('Playbook Check');
  await expect(page.getByTestId('playbook-result-card')).toContainText('Document changed since this check.');
  await page.keyboard.press('Control+s');
  await expect.poll(() => readFileSync(file, 'utf8')).toContain('Signed.');
  expect(readFileSync(file, 'utf8')).toContain('agreed by phone');

  await page.reload();
  await expect(page.getByTestId('playbook-result-card').locator('[data-group="missing"]')).toContainText('Accepted for this contract on', { timeout: 20_000 });
});

/** The text of the editor line that holds the caret. */
// The contract with enough text around its clauses for the editor to scroll.
const filler = (count: number) => Array.from({ length: count }, (_, at) => `Recital ${at + 1} sets out the background of this agreement.\n\n`).join('');
const LONG_CONTRACT = CONTRACT.replace('The supplier accepts', `${filler(30)}The supplier accepts`) + `\n${filler(30)}`;

/** How far the top of the flagged passage stands below the top of the editor's scrolled area. */
const passageOffset = (page: Page) =>
  page.evaluate(() => {
    const mark = document.querySelector('.cm-content .cm-marker-assessment')?.getBoundingClientRect();
    const scroller = document.querySelector('.cm-scroller')?.getBoundingClientRect();
    return mark === undefined || scroller === undefined ? null : Math.round(mark.top - scroller.top);
  });

const caretLine = (page: Page) => page.evaluate(() => window.getSelection()?.anchorNode?.parentElement?.closest('.cm-line')?.textContent ?? null);

test('a playbook recipe asks for its field in the dialog, and the result card and finding card move through the text', async ({ page }) => {
  test.setTimeout(90_000);
  writeFileSync(path.join(workspace, 'contract.md'), LONG_CONTRACT);
  await start(JSON.stringify(FINDINGS), { 'clause-focus.yaml': CLAUSE_FOCUS });
  await openWorkspace(page);
  await page.getByRole('treeitem', { name: 'contract.md', exact: true }).click();
  await expect(page.locator('.cm-content')).toContainText('Recital 1 sets out');

  // Started from the palette, the recipe's run becomes the Playbook Check dialog with its field.
  await omnibox(page).fill('/');
  await page.getByRole('listbox', { name: 'Commands' }).getByRole('option', { name: /Clause Focus/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Clause Focus' });
  const focus = dialog.getByLabel('Focus');
  await expect(focus).toBeFocused();
  await focus.fill('indemnities');
  await approveThePlaybook(page, dialog);
  // The value survives the review that took the form's place.
  await expect(focus).toHaveValue('indemnities');
  await dialog.getByRole('button', { name: 'Run', exact: true }).click();
  const card = page.getByTestId('playbook-result-card');
  await expect(card).toContainText('No cap on liability.', { timeout: 30_000 });
  expect(JSON.stringify(cloud.requests())).toContain('Look closely at indemnities.');

  // An aligned row jumps to its quote.
  const aligned = card.locator('[data-group="aligned"]');
  await aligned.getByRole('button', { name: /Aligned/ }).click();
  await aligned.getByRole('button', { name: /Governing law/ }).click();
  await expect.poll(() => caretLine(page)).toBe('The laws of England apply.');

  // Opened from the passage's tooltip, the card brings the passage to the top of the view first.
  const finding = page.getByTestId('finding-card');
  await page.locator('.cm-scroller').evaluate((scroller) => scroller.scrollBy(0, -250));
  await expect.poll(() => passageOffset(page)).toBeGreaterThan(250);
  await page.locator('.cm-content .cm-marker-assessment').hover();
  await page.locator('.cm-marker-tooltip .cm-marker-tooltip-finding').click();
  await expect(finding).toContainText('Liability cap');
  await expect.poll(() => passageOffset(page)).toBeGreaterThan(95);
  await expect.poll(() => passageOffset(page)).toBeLessThan(125);
  await finding.getByRole('button', { name: 'Close' }).click();

  // Escape closes the finding card also while the focus is in the editor's text.
  await page.locator('.cm-marker-assessment-gutter [data-marker-id]').first().click();
  await expect(finding).toContainText('Liability cap');
  await page.locator('.cm-content').focus();
  await expect(finding).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(finding).toHaveCount(0);

  // "Open in playbook" opens the playbook at the position's section.
  await page.locator('.cm-marker-assessment-gutter [data-marker-id]').first().click();
  await finding.getByRole('button', { name: 'Open in playbook' }).click();
  await expect(page.locator('.cm-content')).toContainText('Playbook: Supply terms');
  // The caret stands on the heading "## Liability cap", the file's third line.
  await expect(page.getByTestId('status-bar')).toContainText('Ln 3');
});
