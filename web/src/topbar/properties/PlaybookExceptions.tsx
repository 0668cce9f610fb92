// The playbook exceptions kept in the file: each with where it came from, the text it accepts and
// its note, removed one by one; exceptions the file brought along are not applied until the user
// applies them (or removes them all). A document open in the editor keeps its exceptions in the
// shared store, and the section shows those.

import { useEffect, useState } from 'react';
import { playbooks } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { aBoolean, aString, listOf, readAnswer, shaped } from '../../ipc/answerReader';
import { refreshExceptionsForPath, useExceptionsForPath, type ExceptionsState, type PlaybookException } from '../../playbookCheck/api';
import { metadataChanged } from './documentDetails';
import styles from '../TopBar.module.css';

/** The exceptions of the file at `path`: the shared store's, else those read for the panel. */
export function usePlaybookExceptions(path: string) {
  const [own, setOwn] = useState<ExceptionsState | null>(null);
  useEffect(() => {
    void playbooks.exceptions
      .read(path)
      .then((state) => setOwn(state as ExceptionsState))
      .catch(() => setOwn(null));
  }, [path]);
  return { exceptions: useExceptionsForPath(path) ?? own, setOwn };
}

export interface PlaybookExceptionsProps {
  readonly path: string;
  readonly exceptions: ExceptionsState | null;
  readonly setOwn: (state: ExceptionsState) => void;
}

export function PlaybookExceptions({ path, exceptions, setOwn }: PlaybookExceptionsProps) {
  const [error, setError] = useState<string | null>(null);
  if (exceptions === null || exceptions.exceptions.length === 0) return null;

  const change = async (action: () => Promise<unknown>, announce: boolean) => {
    try {
      setOwn(readAnswer('playbook exceptions', await action(), shaped<ExceptionsState>({ trusted: aBoolean, hash: aString, exceptions: listOf(shaped<PlaybookException>()) })));
      setError(null);
      void refreshExceptionsForPath(path);
      if (announce) metadataChanged();
    } catch (failure) {
      setError(typeof failure === 'string' || failure instanceof Error ? errorText(failure) : 'The exceptions could not be changed.');
    }
  };

  return (
    <div className={styles.panelSection}>
      <h3 className={styles.sectionHeader}>Playbook exceptions</h3>
      {!exceptions.trusted && (
        <div className={styles.note}>
          These exceptions came with the file and are not applied.{' '}
          <button type="button" className={styles.linkButton} onClick={() => void change(() => playbooks.exceptions.confirm(path, exceptions.hash), false)}>
            Apply these exceptions
          </button>{' '}
          <button type="button" className={styles.linkButton} onClick={() => void change(() => playbooks.exceptions.clear(path), true)}>
            Remove all
          </button>
        </div>
      )}
      {exceptions.exceptions.map((exception) => (
        <div key={`${exception.playbook}:${exception.position}`} className={styles.exception}>
          <div className={styles.propertyRow}>
            <strong>{exception.position}</strong>
            <button
              type="button"
              className={styles.chipRemove}
              title="Remove this exception"
              aria-label={`Remove the exception for ${exception.position}`}
              onClick={() =>
                void change(
                  () => playbooks.exceptions.remove(path, { document: exception.document, playbook: exception.playbook, position: exception.position, accepted_text: exception.accepted_text ?? null }),
                  true,
                )
              }
            >
              ×
            </button>
          </div>
          <div className={styles.note}>
            {[exception.playbook, exception.date].filter(Boolean).join(' · ')}
            {exceptions.document_id !== undefined && exceptions.document_id !== null && exception.document !== exceptions.document_id && ' · from another document, not applied'}
          </div>
          <div>{exception.accepted_text ?? 'Accepted without this clause.'}</div>
          {exception.note !== undefined && exception.note !== null && <div className={styles.note}>{exception.note}</div>}
        </div>
      ))}
      {error !== null && <p className={styles.fieldError}>{error}</p>}
    </div>
  );
}
