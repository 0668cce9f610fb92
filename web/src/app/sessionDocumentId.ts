// The session document id of the active tab, resolved whenever the selection or the document rows
// change: a draft's path, an id the page knows at once, or one the back end peeks or generates.

import { useEffect, useState } from 'react';
import { isDocumentPath, isVirtualPath } from '../files/fileKinds';
import { useDocumentsStore } from '../stores/documentsStore';
import { ensureSessionDocumentId, getDocumentIdFromPath, primeDocumentIdCache } from '../documents/api';

export function useSessionDocumentId(): string | null {
  const selectedPath = useDocumentsStore((state) => state.selectedPath);
  const rows = useDocumentsStore((state) => state.documents);
  const [id, setId] = useState<string | null>(null);
  useEffect(() => {
    if (selectedPath === null || (!isVirtualPath(selectedPath) && !isDocumentPath(selectedPath))) {
      setId(null);
      return undefined;
    }
    if (isVirtualPath(selectedPath)) {
      setId(selectedPath);
      return undefined;
    }
    const known = getDocumentIdFromPath(selectedPath, rows);
    if (known !== null) {
      primeDocumentIdCache(selectedPath, known);
      setId(known);
      return undefined;
    }
    setId(null);
    let current = true;
    ensureSessionDocumentId(selectedPath).then(
      (resolved) => {
        if (current && useDocumentsStore.getState().selectedPath === selectedPath) setId(resolved);
      },
      (error: unknown) => console.warn('[App] ensureSessionDocumentId failed for', selectedPath, error),
    );
    return () => {
      current = false;
    };
  }, [selectedPath, rows]);
  return id;
}
