// What the editor shows over or instead of its text: "Loading...", a file that is not a text
// document (with the way to show it in the file manager), a failed load, a failed save, and a file
// another program changed under unsaved text: a notice at once, and the "File Changed" dialog once
// a save waits on the user's choice.

import { toast } from 'sonner';
import { NOT_TEXT_DOCUMENT_ERROR, isVirtualPath } from '../files/fileKinds';
import { REVEAL_ACTION_LABEL, REVEAL_FAILED_TEXT } from '../files/platform';
import { unsupportedFileNotice } from '../files/unsupportedNotice';
import { errorText } from '../ipc/answer';
import { revealInFinder } from '../ipc/files';
import type { DocumentState, DocumentStateView } from '../saving/api';
import styles from '../editor/DocumentEditor.module.css';
import { FileChangedDialog } from './FileChangedDialog';

const CHANGED_ON_DISK_TEXT = 'Another program changed this file on disk since your unsaved edits began.';

export function EditorNotices({ filePath, view, state }: { readonly filePath: string; readonly view: DocumentStateView; readonly state: DocumentState }) {
  const reload = () => void state.reloadFromDisk().catch((error: unknown) => toast.error('Failed to reload the file', { description: errorText(error) }));
  const keep = () => void state.keepMyChanges().catch(() => undefined);
  const notice = view.loadFailed && view.error === NOT_TEXT_DOCUMENT_ERROR ? unsupportedFileNotice(filePath) : null;
  return (
    <>
      {view.isLoading && <div className={styles.overlay}>Loading...</div>}
      {view.loadFailed && notice !== null && (
        <div className={styles.notice} role="status">
          <h2 className={styles.noticeTitle}>{notice.title}</h2>
          <p>{notice.message}</p>
          {!isVirtualPath(filePath) && (
            <button
              type="button"
              className={styles.noticeButton}
              onClick={() => void revealInFinder(filePath).catch((error: unknown) => toast.error(REVEAL_FAILED_TEXT, { description: errorText(error) }))}
            >
              {REVEAL_ACTION_LABEL}
            </button>
          )}
        </div>
      )}
      {view.loadFailed && notice === null && <div className={styles.overlay} role="alert">Error: {view.error}</div>}
      {!view.loadFailed && view.error !== null && (
        <div className={styles.saveError} role="alert" data-testid="save-error">
          {view.error}
        </div>
      )}
      {view.externalChange && !view.saveHeld && (
        <div className={styles.changedOnDisk} role="alert" data-testid="changed-on-disk">
          <span>{CHANGED_ON_DISK_TEXT}</span>
          <button type="button" className={styles.noticeButton} onClick={reload}>
            Reload from disk
          </button>
          <button type="button" className={styles.noticeButton} onClick={keep}>
            Keep my changes
          </button>
        </div>
      )}
      {view.saveHeld && <FileChangedDialog onReload={reload} onKeep={keep} />}
    </>
  );
}
