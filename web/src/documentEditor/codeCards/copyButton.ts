// The "Copy" button of a card and of a fence header: it never moves the caret, writes the code to the
// clipboard and says "Copied!" for two seconds.

const COPIED_FOR_MS = 2000;

export function copyButton(code: () => string): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'cm-codeblock-copy';
  button.textContent = 'Copy';
  let reset: ReturnType<typeof setTimeout> | undefined;
  button.addEventListener('mousedown', (event) => {
    event.preventDefault();
    event.stopPropagation();
  });
  button.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    void navigator.clipboard.writeText(code()).then(
      () => {
        button.textContent = 'Copied!';
        clearTimeout(reset);
        reset = setTimeout(() => {
          button.textContent = 'Copy';
        }, COPIED_FOR_MS);
      },
      (error: unknown) => console.warn('[CodeBlock] Copy failed:', error),
    );
  });
  return button;
}
