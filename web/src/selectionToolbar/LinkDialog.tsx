// The link dialog: the selected text becomes "[text](url)". The URL starts as "https://", selected,
// so that typing replaces it; it cannot be confirmed while it is blank.

import { EditorSelection } from '@codemirror/state';
import { useEffect, useId, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { trapTab } from '../components/focusTrap';
import dialogStyles from '../dialogs/Dialog.module.css';
import type { LinkDialogRequest } from './toolbarStore';
import styles from './SelectionToolbar.module.css';

export const URL_START = 'https://';

/** The Markdown of a link; null for a blank address. */
export function linkMarkdown(text: string, url: string): string | null {
  const address = url.trim();
  return address === '' ? null : `[${text}](${address})`;
}

export function LinkDialog({ request, onClose }: { readonly request: LinkDialogRequest; readonly onClose: () => void }) {
  const { view, text } = request;
  const titleId = useId();
  const urlId = useId();
  const box = useRef<HTMLDivElement | null>(null);
  const field = useRef<HTMLInputElement | null>(null);
  const [url, setUrl] = useState(URL_START);
  const link = linkMarkdown(text, url);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const cancel = () => {
    onClose();
    view.focus();
  };
  const confirm = () => {
    if (link === null) return;
    const length = view.state.doc.length;
    const from = Math.min(request.from, length);
    const to = Math.min(request.to, length);
    view.dispatch({ changes: { from, to, insert: link }, selection: EditorSelection.cursor(from + link.length), userEvent: 'input' });
    onClose();
    view.focus();
  };

  return createPortal(
    <div className={dialogStyles.backdrop} onMouseDown={(event) => event.target === event.currentTarget && cancel()}>
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={dialogStyles.box}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            cancel();
          } else if (event.key === 'Enter') {
            event.preventDefault();
            confirm();
          } else trapTab(event, box.current);
        }}
      >
        <h2 id={titleId} className={dialogStyles.title}>
          Insert Link
        </h2>
        <div className={styles.linkText}>
          <span className={styles.label}>Text:</span> {text}
        </div>
        <label htmlFor={urlId} className={styles.label}>
          URL
        </label>
        <input ref={field} id={urlId} type="url" className={dialogStyles.input} value={url} placeholder="https://example.com" onChange={(event) => setUrl(event.target.value)} />
        <div className={styles.dialogButtons}>
          <button type="button" className={styles.textButton} onClick={cancel}>
            Cancel
          </button>
          <button type="button" className={`${styles.textButton} ${styles.primary}`} disabled={link === null} onClick={confirm}>
            Insert Link
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
