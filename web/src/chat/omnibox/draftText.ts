// The omnibox's text, kept as the document's draft: another document brings its own draft, and
// text inserted from elsewhere (an insert event, a selection dropped on the omnibox) is added to it.

import { useCallback, useEffect, useState, type RefObject } from 'react';
import { chat } from '../chatStore';
import { OMNIBOX_INSERT_EVENT, withInsertedText } from '../omniboxInsert';
import { useSourceDrop, type SourceDropDetail } from '../sourceDrag/sourceDrag';

export function useDraftText(documentId: string | null, field: RefObject<HTMLTextAreaElement | null>, box: RefObject<HTMLDivElement | null>) {
  const [text, setTextState] = useState('');

  /** The text, written into the document's draft as well. */
  const setText = useCallback(
    (next: string) => {
      setTextState(next);
      if (documentId !== null) chat.setDraft(documentId, next);
    },
    [documentId],
  );

  useEffect(() => {
    setTextState(documentId === null ? '' : chat.getDraft(documentId));
  }, [documentId]);

  const appendText = useCallback(
    (insert: string) => {
      setTextState((current) => {
        const next = withInsertedText(current, insert);
        if (documentId !== null) chat.setDraft(documentId, next);
        return next;
      });
      field.current?.focus();
    },
    [documentId, field],
  );

  useEffect(() => {
    const onInsert = (event: Event) => {
      const inserted = (event as CustomEvent<{ text?: unknown }>).detail?.text;
      if (typeof inserted === 'string') appendText(inserted);
    };
    window.addEventListener(OMNIBOX_INSERT_EVENT, onInsert);
    return () => window.removeEventListener(OMNIBOX_INSERT_EVENT, onInsert);
  }, [appendText]);

  const onSourceDrop = useCallback(
    ({ payload }: SourceDropDetail) => {
      if (payload.source.kind === 'selection') appendText(payload.source.text);
    },
    [appendText],
  );
  useSourceDrop(box, onSourceDrop);

  return { text, setText };
}
