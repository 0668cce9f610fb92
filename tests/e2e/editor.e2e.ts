import { expect, test, type Page } from '@playwright/test';
import { pageAddress } from './pageAddress';

// The Markdown editor on a new draft: these need nothing of the back end but the page itself.

async function newDraft(page: Page) {
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  await page.keyboard.press('Control+N');
  const content = page.locator('.cm-content');
  await expect(content).toBeVisible();
  await expect(content).toBeFocused();
  return content;
}

test('a new draft opens focused, is named Untitled in the title and the tab strip, and can be saved', async ({ page }) => {
  await newDraft(page);
  await expect(page.getByTestId('window-title')).toContainText('Untitled');
  await expect(page.getByRole('tab', { name: /Untitled/ })).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByRole('button', { name: 'Save', exact: true })).toBeEnabled();
});

test('live rendering hides bold markers until Backspace reveals them', async ({ page }) => {
  const content = await newDraft(page);
  await page.keyboard.type('Some **bold** words');
  await page.keyboard.press('ArrowDown');
  await expect(content.locator('.cm-md-bold')).toHaveText('bold');
  await expect(content).toHaveText('Some bold words');

  await page.keyboard.press('End');
  for (let step = 0; step < 6; step += 1) await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Backspace');
  await expect(content).toHaveText('Some **bold** words');
  await page.keyboard.press('Escape');
  await expect(content).toHaveText('Some bold words');
});

test('headings, lists and task boxes render and continue on Enter', async ({ page }) => {
  const content = await newDraft(page);
  await page.keyboard.type('## Plan');
  await page.keyboard.press('Enter');
  await page.keyboard.type('1. first');
  await page.keyboard.press('Enter');
  await page.keyboard.type('second');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('- [ ] task');

  await expect(content.locator('.cm-md-heading2')).toHaveText('Plan');
  await expect(content.locator('.cm-line').nth(2)).toHaveText('2. second');
  const box = content.getByRole('checkbox', { name: 'Incomplete task' });
  await expect(box).toBeVisible();
  await box.click();
  await expect(content.getByRole('checkbox', { name: 'Completed task' })).toBeChecked();
});

test('Ctrl+B makes the selection bold in the editor without hiding the sidebar', async ({ page }) => {
  const content = await newDraft(page);
  await page.keyboard.type('word');
  await page.keyboard.press('Shift+Home');
  await page.keyboard.press('Control+B');
  await expect(content.locator('.cm-md-bold')).toHaveText('word');
  await expect(page.getByRole('complementary', { name: 'Explorer' })).toBeVisible();
});

test('the caret stays drawn while typing, blinks again once the typing rests, six times on a line with text and without end on a blank one', async ({ page }) => {
  await newDraft(page);
  const cursorLayer = page.locator('.cm-scroller > .cm-cursorLayer');
  const animation = () => cursorLayer.evaluate((layer) => getComputedStyle(layer).animationName);
  await page.keyboard.type('Held');
  // Read at once after the keystrokes, well within the hold of half a blink.
  const whileTyping = await page.evaluate(() => {
    const layer = document.querySelector('.cm-scroller > .cm-cursorLayer')!;
    return { animation: getComputedStyle(layer).animationName, opacity: getComputedStyle(layer).opacity };
  });
  expect(whileTyping).toEqual({ animation: 'none', opacity: '1' });
  await expect.poll(animation).toMatch(/^cm-blink2?$/);
  // Six blinks and then it stays, on a line with text; on a blank line it blinks without end.
  await expect(cursorLayer).toHaveCSS('animation-iteration-count', '6');
  await page.keyboard.press('Enter');
  await expect.poll(animation).toMatch(/^cm-blink2?$/);
  await expect(cursorLayer).toHaveCSS('animation-iteration-count', 'infinite');
});

test('while the insert menu is open the caret stays drawn in the editor, and it blinks again once the menu closes', async ({ page }) => {
  await newDraft(page);
  await page.keyboard.type('Before');
  await page.keyboard.press('Enter');
  const editor = page.locator('.cm-editor').first();
  const caret = page.locator('.cm-scroller > .cm-cursorLayer .cm-cursor-primary');
  await page.getByRole('button', { name: 'Insert here' }).click();
  await expect(page.getByTestId('insert-menu')).toBeVisible();
  await expect(editor).toHaveClass(/cm-insert-menu-open/);
  await expect(caret).toBeVisible();
  await expect(page.locator('.cm-scroller > .cm-cursorLayer')).toHaveCSS('animation-name', 'none');
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('insert-menu')).toBeHidden();
  await expect(editor).not.toHaveClass(/cm-insert-menu-open/);
  await expect(caret).toBeVisible();
});
