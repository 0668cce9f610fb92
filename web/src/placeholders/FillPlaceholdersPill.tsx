// The "Fill placeholders" pill of the editor: shown while the document's text holds a placeholder.
// The text is asked about 250 ms after its last change; only the answer to the newest text counts.
// The editor's held text is read into a string only then, not on every keystroke.

import { useEffect, useRef } from 'react';
import { Icon } from '../components/Icon';
import { placeholders as placeholdersApi } from '../ipc/api';
import { usePlaceholdersStore } from './placeholdersStore';
import styles from './Placeholders.module.css';
import type { HeldText } from '../stores/heldText';

export const PILL_DEBOUNCE_MS = 250;

export function FillPlaceholdersPill({ documentId, text }: { readonly documentId: string; readonly text: string | HeldText }) {
  const hasAny = usePlaceholdersStore((state) => state.hasAnyByDocument[documentId] === true);
  const active = usePlaceholdersStore((state) => state.modal.isOpen && state.modal.documentId === documentId);
  const request = useRef(0);

  useEffect(() => {
    usePlaceholdersStore.getState().setHasAny(documentId, false);
  }, [documentId]);

  useEffect(() => {
    const timer = setTimeout(() => {
      const store = usePlaceholdersStore.getState();
      store.invalidate(documentId);
      request.current += 1;
      const mine = request.current;
      placeholdersApi.has(text.toString()).then(
        (answer) => {
          if (request.current === mine) usePlaceholdersStore.getState().setHasAny(documentId, answer === true);
        },
        (error: unknown) => {
          console.warn('placeholders.has failed', error);
          if (request.current === mine) usePlaceholdersStore.getState().setHasAny(documentId, false);
        },
      );
    }, PILL_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [documentId, text]);

  useEffect(
    () => () => {
      // Answers for a document no longer shown are dropped.
      request.current += 1;
    },
    [documentId],
  );

  if (!hasAny) return null;
  return (
    <button
      type="button"
      className={styles.pill}
      aria-label="Fill placeholders"
      aria-pressed={active}
      data-active={active || undefined}
      onClick={() => usePlaceholdersStore.getState().openModal(documentId, text.toString())}
    >
      <Icon name="placeholders" size={14} tint />
      Fill placeholders
    </button>
  );
}
