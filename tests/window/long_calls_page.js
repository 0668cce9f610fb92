// The page's steps of long_calls.sh, run in the real window's page once it has loaded (the test
// flavour's page script): two conversions that never end, then an export, a third conversion and
// a save, each started as a user starts it. What each of them did is looked at from outside, on the
// disk and among the program's children; the console tells how far the steps got.
(async () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Waits for `find` to give something; the bound only ends a hang.
  const until = async (what, find) => {
    for (let attempt = 0; attempt < 1200; attempt += 1) {
      const found = find();
      if (found) return found;
      await sleep(100);
    }
    throw new Error(`no ${what}`);
  };
  const step = (name) => console.info(`long calls: ${name}`);
  // A file of the workspace's tree, its folder's section opened first when it is closed.
  const treeItem = (name) =>
    until(name, () => {
      document.querySelector('[data-section][data-root][aria-expanded="false"]')?.click();
      return document.querySelector(`[role="treeitem"][aria-label="${name}"]`);
    });
  const button = (name, within = document) =>
    until(`button ${name}`, () => [...within.querySelectorAll('button')].find((candidate) => candidate.textContent.trim() === name || candidate.getAttribute('aria-label') === name));
  const shows = (text) => until(text, () => document.body.innerText.includes(text));
  const noteLine = () => until('the note', () => [...document.querySelectorAll('.cm-line')].find((line) => line.textContent.includes('A line to export.')));

  const convert = async (name) => {
    (await treeItem(name)).click();
    await until('the preview', () => document.querySelector('[data-testid="file-preview"]'));
    (await button('Convert to Markdown', await until('the call to convert', () => document.querySelector('[data-testid="convert-call-to-action"]')))).click();
  };

  try {
    step('opening the note');
    (await treeItem('note.md')).click();
    await noteLine();

    step('two conversions that never end');
    await convert('stall-me-1.html');
    await shows('Converting document...');
    await convert('stall-me-2.html');
    await sleep(500);

    step('an export');
    (await treeItem('note.md')).click();
    await noteLine();
    (await button('Export document')).click();
    const dialog = await until('the export dialog', () =>
      [...document.querySelectorAll('[role="dialog"]')].find((candidate) => candidate.textContent.includes('Export Document')),
    );
    (await button('Export', dialog)).click();
    await until('the export dialog closed', () => !dialog.isConnected);

    step('a third conversion');
    await convert('ordinary.html');
    await shows('Converted to ordinary.md');

    step('a save');
    (await treeItem('note.md')).click();
    const line = await noteLine();
    const editor = document.querySelector('.cm-content');
    editor.focus();
    const range = document.createRange();
    range.selectNodeContents(line);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    await sleep(100);
    document.execCommand('insertText', false, ' Saved.');
    await sleep(100);
    editor.dispatchEvent(new KeyboardEvent('keydown', { key: 's', code: 'KeyS', ctrlKey: true, bubbles: true, cancelable: true }));
    step('done');
  } catch (error) {
    step(`failed: ${error.message}`);
  }
})();
