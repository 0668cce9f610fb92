// The status bar at the foot of the window: the mode chip, the document figures, the activity line
// and, while nobody is signed in, "Sign in".

import { useAuthStore } from '../auth/api';
import { openSignInDialog } from '../auth/api';
import { ActivityLine } from './ActivityLine';
import { useDocumentFigures, wordsText } from './documentFigures';
import { useEngineStatusReader } from './engineStatusReader';
import { ModeChip } from './ModeChip';
import styles from './StatusBar.module.css';

export interface DocumentFiguresProps {
  /** The tab shows a document (not Settings or the manual); the editor's figures count only then. */
  readonly showsDocument: boolean;
  readonly dirty: boolean;
  readonly readingProgress: number | null;
  readonly zoom: number;
  readonly csv?: { readonly rows: number; readonly columns: number; readonly selectedCell: string | null } | null;
}

function DocumentFigures({ showsDocument, dirty, readingProgress, zoom, csv }: DocumentFiguresProps) {
  const { wordCount, cursorLine, cursorColumn } = useDocumentFigures();
  return (
    <div className={styles.figures} data-testid="document-figures">
      {dirty && (
        <span title="Unsaved changes" data-testid="status-dirty">
          Modified
        </span>
      )}
      {showsDocument && csv != null && (
        <>
          <span>
            {csv.rows} rows, {csv.columns} cols
          </span>
          {csv.selectedCell !== null && <span>Cell {csv.selectedCell}</span>}
        </>
      )}
      {showsDocument && csv == null && (
        <>
          {cursorLine !== null && cursorColumn !== null && (
            <span data-testid="status-cursor">
              Ln {cursorLine} Col {cursorColumn}
            </span>
          )}
          {wordCount > 0 && <span data-testid="status-words">{wordsText(wordCount)}</span>}
          {readingProgress !== null && <span title="Reading progress">{readingProgress}% read</span>}
        </>
      )}
      {zoom !== 100 && <span title="Zoom level (Cmd+0 to reset)">{zoom}%</span>}
    </div>
  );
}

export function StatusBar(props: DocumentFiguresProps) {
  useEngineStatusReader();
  const signedIn = useAuthStore((state) => state.user !== null);
  return (
    <div className={styles.bar} data-testid="status-bar">
      <ModeChip />
      <DocumentFigures {...props} />
      <div className={styles.right}>
        <ActivityLine />
        {!signedIn && (
          <button type="button" className={styles.signIn} onClick={() => openSignInDialog()}>
            Sign in
          </button>
        )}
      </div>
    </div>
  );
}
