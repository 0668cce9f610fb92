// The close button of an Open Files row. After a result finished for the document while another one
// was in the editor it shows a check mark and "Finished"; hovering it (or opening the document)
// clears the mark. A click closes the tab either way.

import { Icon } from '../components/Icon';
import { immediateSessionId } from '../documents/documentIds';
import { clearCompleted, useCompletedInBackground } from '../ostrels/run/backgroundMarks';
import styles from './Explorer.module.css';

export function CloseTabButton({ path, title, onClose }: { readonly path: string; readonly title: string; readonly onClose: (path: string) => void }) {
  const documentId = immediateSessionId(path);
  const finished = useCompletedInBackground(documentId);
  return (
    <button
      type="button"
      className={finished ? `${styles.iconButton} ${styles.finished}` : styles.iconButton}
      aria-label={`Close ${title}`}
      title={finished ? 'Finished' : 'Close file'}
      data-finished={finished || undefined}
      onPointerDown={(event) => event.stopPropagation()}
      onPointerEnter={() => {
        if (finished && documentId !== null) clearCompleted(documentId);
      }}
      onClick={(event) => {
        event.stopPropagation();
        onClose(path);
      }}
    >
      <Icon name={finished ? 'check' : 'x'} size={12} />
    </button>
  );
}
