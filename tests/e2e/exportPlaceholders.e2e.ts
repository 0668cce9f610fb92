import { expect, test, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';
import { solidPng } from './documentFixtures';
import { omnibox } from './pageSteps';

// Export to PDF and HTML, and filled documents by hand and from a CSV table, through `ostrel serve`
// on real files of a temporary workspace. The PDF's pages are drawn with pdftoppm and looked at.

let scratch: string;
let workspace: string;
let dialogScript: string;
let backend: Backend;

const REPORT = [
  '# Quarterly report',
  '',
  'Opening paragraph.',
  '',
  '```mermaid',
  'pie title Share',
  '  "Alpha" : 60',
  '  "Beta" : 40',
  '```',
  '',
  '$rate = 5',
  '$total = rate * 4',
  '',
  '![Logo|120](img/red.png)',
  '',
  '![x" onerror="alert(1)|300](img/red.png)',
  '',
  'Closing paragraph.',
  '',
].join('\n');

const OFFER = ['# Offer for {{CLIENT_NAME}}', '', 'Dear {{CLIENT_NAME}}, the work starts on {{START:date}}.', ''].join('\n');

function answerDialogs(answers: readonly (string | null)[]): void {
  writeFileSync(dialogScript, JSON.stringify(answers.map((answer) => ({ path: answer }))));
}

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-export-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(path.join(workspace, 'img'), { recursive: true });
  writeFileSync(path.join(workspace, 'img', 'red.png'), solidPng(40, 40, [230, 20, 20]));
  writeFileSync(path.join(workspace, 'report.md'), REPORT);
  writeFileSync(path.join(workspace, 'offer.md'), OFFER);
  dialogScript = path.join(scratch, 'dialogs.json');
  answerDialogs([workspace]);
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

const treeItem = (page: Page, name: string) => page.getByRole('treeitem', { name, exact: true });
const line = (page: Page, text: string) => page.locator('.cm-line', { hasText: text });
const fillDialog = (page: Page) => page.getByRole('dialog', { name: 'Fill placeholders' });

async function openWorkspaceFile(page: Page, name: string, text: string): Promise<void> {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await treeItem(page, name).click();
  await expect(line(page, text)).toBeVisible();
}

async function waitForFile(file: string): Promise<Buffer> {
  await expect.poll(() => existsSync(file), { timeout: 30_000 }).toBe(true);
  return readFileSync(file);
}

/** Counts of strongly red pixels and of other coloured (not grey) pixels of a PNG, counted in the page's canvas. */
async function colourCounts(page: Page, png: Buffer): Promise<{ red: number; coloured: number }> {
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let red = 0;
    let coloured = 0;
    for (let index = 0; index < pixels.length; index += 4) {
      const [r, g, b] = [pixels[index]!, pixels[index + 1]!, pixels[index + 2]!];
      if (r > 190 && g < 70 && b < 70) red += 1;
      else if (Math.max(r, g, b) - Math.min(r, g, b) > 40) coloured += 1;
    }
    return { red, coloured };
  }, png.toString('base64'));
}

test('a document with a chart, formulas and a local picture exports to PDF and to HTML', async ({ page }) => {
  test.setTimeout(90_000);
  const pdf = path.join(scratch, 'out', 'report.pdf');
  const html = path.join(scratch, 'out', 'report.html');
  mkdirSync(path.dirname(pdf));
  answerDialogs([workspace, pdf]);
  await openWorkspaceFile(page, 'report.md', 'Closing paragraph.');

  await omnibox(page).fill('/export pdf');
  await omnibox(page).press('Enter');
  const bytes = await waitForFile(pdf);
  expect(bytes.subarray(0, 5).toString('latin1')).toBe('%PDF-');
  const pages = path.join(scratch, 'pages');
  execFileSync('pdftoppm', ['-png', '-r', '60', pdf, pages]);
  const drawn = readdirSync(scratch).filter((name) => name.startsWith('pages') && name.endsWith('.png'));
  expect(drawn.length).toBeGreaterThanOrEqual(1);
  const counts = await Promise.all(drawn.map((name) => colourCounts(page, readFileSync(path.join(scratch, name)))));
  // The picture is embedded (red), and the chart is drawn as a picture in its chart colours.
  expect(counts.reduce((sum, count) => sum + count.red, 0)).toBeGreaterThan(100);
  expect(counts.reduce((sum, count) => sum + count.coloured, 0)).toBeGreaterThan(100);

  // The dialog: HTML without title and date.
  answerDialogs([html]);
  await omnibox(page).fill('/export');
  await omnibox(page).press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Export Document' });
  await expect(dialog.getByText('Font Notice:')).toBeVisible();
  await dialog.getByRole('button', { name: 'HTML', exact: true }).click();
  await expect(dialog.getByText('Font Notice:')).toBeHidden();
  await dialog.getByRole('checkbox', { name: 'Include title and date' }).uncheck();
  await dialog.getByRole('button', { name: 'Export', exact: true }).click();
  await expect(dialog).toBeHidden();
  const page_ = (await waitForFile(html)).toString('utf8');
  expect(page_).toContain('<figure class="chart">');
  expect(page_).toMatch(/<figure class="chart">\s*<svg/);
  // The calculation lines are one formula block.
  expect(page_).toContain('<div class="formula"><code>$rate = 5</code><span class="formula-result">5</span></div>');
  expect(page_).toContain('<span class="formula-result formula-result-error">#unresolved</span>');
  expect(page_).toContain('alt="Logo" width="120"');
  expect(page_).toContain('alt="x&quot; onerror=&quot;alert(1)" width="300"');
  expect(page_).not.toContain('onerror="alert');
  expect(page_).toContain('Closing paragraph.');
});

test('the export takes the front matter\'s title, in the PDF\'s first line and metadata and in the HTML', async ({ page }) => {
  test.setTimeout(90_000);
  writeFileSync(path.join(workspace, 'budget-2027.md'), '---\ntitle: Budget 2027\n---\n# Spending\n\nRent and wages.\n');
  const pdf = path.join(scratch, 'budget.pdf');
  const html = path.join(scratch, 'budget.html');
  answerDialogs([workspace, pdf, html]);
  await openWorkspaceFile(page, 'budget-2027.md', 'Rent and wages.');
  const dialog = page.getByRole('dialog', { name: 'Export Document' });
  for (const format of ['PDF', 'HTML']) {
    await page.getByRole('button', { name: 'Export document', exact: true }).click();
    await dialog.getByRole('button', { name: format, exact: true }).click();
    await expect(dialog.getByRole('checkbox', { name: 'Include title and date' })).toBeChecked();
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    await expect(dialog).toBeHidden();
  }
  await waitForFile(pdf);
  const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString('utf8');
  expect(text.trimStart().split('\n')[0]).toContain('Budget 2027');
  expect(text).not.toContain('budget-2027');
  expect(execFileSync('pdfinfo', [pdf]).toString('utf8')).toMatch(/^Title:\s+Budget 2027$/m);
  const written = (await waitForFile(html)).toString('utf8');
  expect(written).toContain('<title>Budget 2027</title>');
  expect(written).not.toContain('budget-2027');
});

test('a name typed with the other format\'s extension gets that format, so the file holds what its name says', async ({ page }) => {
  test.setTimeout(90_000);
  // Each case: the format chosen, the name typed in the save dialog, and how the written file begins.
  const cases = [
    { chosen: 'HTML', name: 'typed.pdf', begins: '%PDF-' },
    { chosen: 'PDF', name: 'typed.html', begins: '<!DOCTYPE html>' },
    { chosen: 'PDF', name: 'kept.pdf', begins: '%PDF-' },
    { chosen: 'HTML', name: 'typed.HTM', begins: '<!DOCTYPE html>' },
  ];
  answerDialogs([workspace, ...cases.map(({ name }) => path.join(scratch, name))]);
  await openWorkspaceFile(page, 'report.md', 'Closing paragraph.');
  const dialog = page.getByRole('dialog', { name: 'Export Document' });
  for (const { chosen, name, begins } of cases) {
    await page.getByRole('button', { name: 'Export document', exact: true }).click();
    await dialog.getByRole('button', { name: chosen, exact: true }).click();
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    await expect(dialog).toBeHidden();
    const written = await waitForFile(path.join(scratch, name));
    expect(written.subarray(0, begins.length).toString('latin1'), `${chosen} as ${name}`).toBe(begins);
  }
});

test('the fill dialog names the type of every placeholder that is not plain text', async ({ page }) => {
  writeFileSync(path.join(workspace, 'fee.md'), '# Fee\n\n{{CLIENT_NAME}} pays {{AMOUNT:money}} from {{START:date}} for {{HOURS:number}} hours.\n');
  await openWorkspaceFile(page, 'fee.md', 'pays');
  await page.getByRole('button', { name: 'Fill placeholders' }).click();
  const dialog = fillDialog(page);
  const cases = [
    ['CLIENT_NAME', 'CLIENT_NAME'],
    ['AMOUNT', 'AMOUNTmoney'],
    ['START', 'STARTdate'],
    ['HOURS', 'HOURSnumber'],
  ];
  for (const [name, shown] of cases) {
    const row = dialog.locator('label').filter({ has: page.getByPlaceholder(name, { exact: true }) });
    await expect(row.locator('span').first()).toHaveText(shown);
  }
});

test('a failed export shows the command\'s error and keeps the dialog open', async ({ page }) => {
  answerDialogs([workspace, path.join(scratch, 'missing-folder', 'report.html')]);
  await openWorkspaceFile(page, 'report.md', 'Closing paragraph.');
  await omnibox(page).fill('/export');
  await omnibox(page).press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Export Document' });
  await dialog.getByRole('button', { name: 'HTML', exact: true }).click();
  await dialog.getByRole('button', { name: 'Export', exact: true }).click();
  await expect(page.getByText('Failed to export')).toBeVisible();
  await expect(dialog).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'Export', exact: true })).toBeEnabled();
});

test('filling by hand writes a new file and opens it as a tab', async ({ page }) => {
  await openWorkspaceFile(page, 'offer.md', 'Dear {{CLIENT_NAME}}');
  await page.getByRole('button', { name: 'Fill placeholders' }).click();
  const dialog = fillDialog(page);
  await expect(dialog.getByText('CLIENT_NAME', { exact: true })).toBeVisible();
  await expect(dialog.getByRole('textbox', { name: 'File name' })).toHaveValue('offer — filled.md');
  await expect(dialog.getByRole('combobox', { name: 'Output folder' })).toHaveValue(workspace);

  // Two blanks: asked first, in the plural.
  await dialog.getByRole('button', { name: 'Generate file' }).click();
  await expect(dialog.getByText('2 placeholders are empty')).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'Back' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(dialog.getByText('2 placeholders are empty')).toBeHidden();
  await expect(dialog).toBeVisible();
  await expect(dialog.getByLabel('Empty field')).toHaveCount(2);

  await dialog.getByPlaceholder('CLIENT_NAME').fill('Acme');
  await dialog.getByPlaceholder('START').fill('2027-03-01');
  await dialog.getByRole('textbox', { name: 'File name' }).fill('Offer {{CLIENT_NAME}}.md');
  await expect(dialog.getByText('→ Offer Acme.md')).toBeVisible();

  // A folder outside the workspaces, typed, is refused with the sentence that names the folder button.
  const outside = path.join(scratch, 'outside');
  mkdirSync(outside);
  const folderField = dialog.getByRole('combobox', { name: 'Output folder' });
  await folderField.fill(outside);
  await dialog.getByRole('button', { name: 'Generate file' }).click();
  await expect(dialog.getByText('This folder is outside your workspaces. To save there, pick it with the folder button next to the output folder field.')).toBeVisible();
  expect(readdirSync(outside)).toEqual([]);
  await folderField.fill(workspace);
  await dialog.getByRole('button', { name: 'Generate file' }).click();
  await expect(dialog).toBeHidden();
  const created = path.join(workspace, 'Offer Acme.md');
  expect((await waitForFile(created)).toString('utf8')).toContain('Dear Acme, the work starts on 2027-03-01.');
  await expect(page.getByRole('tab', { name: /Offer Acme\.md/ })).toBeVisible();
  await expect(line(page, 'Dear Acme, the work starts on 2027-03-01.')).toBeVisible();
});

test('a series from a CSV renames a taken name, and Stop ends a PDF series after the current row', async ({ page }) => {
  test.setTimeout(120_000);
  const csv = path.join(scratch, 'clients.csv');
  writeFileSync(csv, '\uFEFFClient name;Start\r\nAcme;2027-01-01\r\nBeta;2027-02-01\r\nAcme;2027-03-01\r\n');
  writeFileSync(path.join(workspace, 'offer — filled - Beta.md'), 'taken');
  await openWorkspaceFile(page, 'offer.md', 'Dear {{CLIENT_NAME}}');
  answerDialogs([csv]);
  await page.getByRole('button', { name: 'Fill placeholders' }).click();
  const dialog = fillDialog(page);
  await dialog.getByRole('button', { name: 'From a CSV file' }).click();
  await dialog.getByRole('button', { name: 'Choose a CSV file…' }).click();
  await expect(dialog.getByText('clients.csv · 3 rows')).toBeVisible();
  await expect(dialog.getByRole('combobox', { name: 'Column for CLIENT_NAME' })).toHaveValue('0');
  await expect(dialog.getByRole('textbox', { name: 'File names' })).toHaveValue('offer — filled - {{CLIENT_NAME}}.md');
  await expect(dialog.getByTestId('series-plan')).toContainText('3 files, 2 renamed because the name was taken.');
  await dialog.getByRole('button', { name: 'Generate 3 files' }).click();
  await expect(dialog.getByTestId('series-result')).toContainText('Created 3 files.');
  const made = readdirSync(workspace).filter((name) => name.startsWith('offer — filled - '));
  expect(made).toHaveLength(4);
  expect(readFileSync(path.join(workspace, 'offer — filled - Acme.md'), 'utf8')).toContain('2027-01-01');
  await dialog.getByRole('button', { name: 'Done' }).click();
  await expect(dialog).toBeHidden();

  // A long PDF series into a folder outside the workspaces, chosen with the folder button, stopped
  // after its first rows.
  const many = path.join(scratch, 'many.csv');
  writeFileSync(many, ['CLIENT_NAME', ...Array.from({ length: 200 }, (_, index) => `Client ${index + 1}`)].join('\n'));
  const out = path.join(scratch, 'pdfs');
  mkdirSync(out);
  answerDialogs([many, out]);
  await page.getByRole('button', { name: 'Fill placeholders' }).click();
  await dialog.getByRole('button', { name: 'From a CSV file' }).click();
  await dialog.getByRole('button', { name: 'Choose a CSV file…' }).click();
  await expect(dialog.getByText('many.csv · 200 rows')).toBeVisible();
  await dialog.getByRole('button', { name: 'PDF', exact: true }).click();
  await expect(dialog.getByRole('textbox', { name: 'File names' })).toHaveValue('offer — filled - {{CLIENT_NAME}}.pdf');
  await dialog.getByRole('button', { name: 'Pick folder' }).click();
  await expect(dialog.getByRole('combobox', { name: 'Output folder' })).toHaveValue(out);
  await dialog.getByRole('button', { name: 'Generate 200 files' }).click();
  await expect(dialog.getByTestId('series-progress')).toContainText(/[1-9]\d* of 200/);
  await dialog.getByRole('button', { name: 'Stop' }).click();
  await expect(dialog.getByTestId('series-result')).toContainText('Stopped before the end of the table.');
  const pdfs = readdirSync(out).filter((name) => name.endsWith('.pdf'));
  expect(pdfs.length).toBeGreaterThanOrEqual(1);
  expect(pdfs.length).toBeLessThan(200);
  await expect(dialog.getByTestId('series-result')).toContainText(`Created ${pdfs.length} file`);
  expect(readFileSync(path.join(out, pdfs[0]!)).subarray(0, 5).toString('latin1')).toBe('%PDF-');
});

test('a table without a column for a placeholder is named in the fill dialog, and each file keeps that placeholder', async ({ page }) => {
  const csv = path.join(scratch, 'names.csv');
  writeFileSync(csv, 'Client name\nAcme\nBeta\n');
  await openWorkspaceFile(page, 'offer.md', 'Dear {{CLIENT_NAME}}');
  answerDialogs([csv]);
  await page.getByRole('button', { name: 'Fill placeholders' }).click();
  const dialog = fillDialog(page);
  await dialog.getByRole('button', { name: 'From a CSV file' }).click();
  await dialog.getByRole('button', { name: 'Choose a CSV file…' }).click();
  await expect(dialog.getByText('names.csv · 2 rows')).toBeVisible();
  const notice = dialog.getByTestId('unfilled-placeholders');
  await expect(notice).toHaveText('The table does not fill START: it stays a placeholder in every file.');
  // Mapping the column by hand makes the notice go.
  await dialog.getByRole('combobox', { name: 'Column for START' }).selectOption('0');
  await expect(notice).toHaveCount(0);
  await dialog.getByRole('combobox', { name: 'Column for START' }).selectOption('');
  await expect(notice).toBeVisible();
  await dialog.getByRole('button', { name: 'Generate 2 files' }).click();
  await expect(dialog.getByTestId('series-result')).toContainText('Created 2 files.');
  await expect(dialog.getByTestId('series-result')).toContainText(`In ${workspace}`);
  expect(readFileSync(path.join(workspace, 'offer — filled - Acme.md'), 'utf8')).toContain('the work starts on {{START:date}}.');
});
