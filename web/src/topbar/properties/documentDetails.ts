// What the properties panel reads and writes of a document file: its details as the back end
// answers them, loaded when the panel opens on a path and read again after an analysis, and each
// change written to the file at once (a change that renames the file moves the panel along).

import { useCallback, useEffect, useRef, useState } from 'react';
import { documentDetails } from '../../ipc/api';
import { nullable, readAnswer, shaped } from '../../ipc/answerReader';
import { getActiveEditor } from '../../stores/activeEditor';
import { syncPathChange } from '../../documents/api';
import type { DocumentProperty } from '../propertyRules';

export interface DocumentMemory {
  readonly documentType?: string | null;
  readonly language?: string | null;
  readonly tone?: string | null;
  readonly focus?: string | null;
  readonly constraints?: readonly string[] | null;
}

export interface DocumentDetails {
  readonly summary?: string | null;
  readonly tags?: readonly string[] | null;
  readonly properties?: readonly DocumentProperty[] | null;
  readonly memory?: DocumentMemory | null;
  readonly created?: string | null;
  readonly modified?: string | null;
  readonly wordCount?: number | null;
  readonly source?: string | null;
  readonly id?: string | null;
}

/** The page learns that the file's front matter changed: the editor reloads it. */
export function metadataChanged(): void {
  void getActiveEditor()?.reloadFrontmatter();
}

/**
 * The details of the file at `path` (null until they are read) and its description as the field
 * shows it, both set again by every read; `update` writes changes to the file.
 */
export function useDocumentDetails(path: string, onPathChange: (path: string) => void) {
  const [details, setDetails] = useState<DocumentDetails | null>(null);
  const [description, setDescription] = useState('');
  const pathRef = useRef(path);
  pathRef.current = path;

  const load = useCallback(async (target: string) => {
    try {
      const answer = readAnswer('get_document_details', await documentDetails.get(target), nullable(shaped<DocumentDetails>()));
      setDetails(answer ?? {});
      setDescription(answer?.summary ?? '');
    } catch (error) {
      console.warn('Failed to load document details:', error);
    }
  }, []);

  useEffect(() => {
    void load(path);
  }, [path, load]);

  const update = useCallback(
    async (updates: object) => {
      const from = pathRef.current;
      try {
        const answer = await documentDetails.update(from, updates);
        if (typeof answer === 'string' && answer !== '' && answer !== from) {
          syncPathChange(from, answer);
          onPathChange(answer);
        } else {
          metadataChanged();
        }
      } catch (error) {
        console.warn('Failed to update document details:', error);
      }
    },
    [onPathChange],
  );

  /** Reads the details of the file the panel shows now again. */
  const reload = useCallback(() => load(pathRef.current), [load]);

  return { details, setDetails, description, setDescription, update, reload };
}
