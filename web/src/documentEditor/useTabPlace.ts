// Where the reader of a tab was, kept when its view goes away or the window closes: the tab's
// snapshot (text, caret, scroll place, whether it was dirty, the undo history) and the file's
// reading position.

import { historyField } from '@codemirror/commands';
import type { EditorView } from '@codemirror/view';
import { useCallback, useMemo, useRef, type MutableRefObject } from 'react';
import { isVirtualPath } from '../files/fileKinds';
import type { DocumentState } from '../saving/api';
import { SETTINGS_PATH } from '../stores/openFilesStore';
import { useReadingPositionsStore } from '../stores/readingPositionsStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { documentText } from './documentText';
import { topPosition } from './viewReports';

export interface TabPlace {
  /** The view's scroll offset as last seen, written into the snapshot. */
  readonly lastScrollTop: MutableRefObject<number>;
  /** Remembers the file's reading position (not for the settings or a closed virtual document). */
  readonly savePlace: (view: EditorView) => void;
  /** Writes the tab's snapshot and undo history. */
  readonly writeSnapshot: (view: EditorView) => void;
  /** Both of the above. */
  readonly keepPlace: (view: EditorView) => void;
}

export function useTabPlace(filePath: string, documentState: DocumentState): TabPlace {
  const lastScrollTop = useRef(0);

  const savePlace = useCallback(
    (view: EditorView) => {
      if (filePath === SETTINGS_PATH) return;
      if (isVirtualPath(filePath) && useVirtualDocumentsStore.getState().getEntry(filePath) === undefined) return;
      useReadingPositionsStore.getState().savePosition(filePath, topPosition(view));
    },
    [filePath],
  );

  const writeSnapshot = useCallback(
    (view: EditorView) => {
      const snapshots = useTabSnapshotsStore.getState();
      const previous = snapshots.getSnapshot(filePath);
      snapshots.saveSnapshot(filePath, {
        content: documentText(view.state),
        scrollTop: lastScrollTop.current,
        topOffset: topPosition(view),
        cursorPos: view.state.selection.main.head,
        isDirty: documentState.isDirty || previous?.isDirty === true,
        savedBody: documentState.savedBody,
      });
      snapshots.saveHistory(filePath, view.state.toJSON({ history: historyField }));
    },
    [filePath, documentState],
  );

  const keepPlace = useCallback(
    (view: EditorView) => {
      writeSnapshot(view);
      savePlace(view);
    },
    [writeSnapshot, savePlace],
  );

  return useMemo(() => ({ lastScrollTop, savePlace, writeSnapshot, keepPlace }), [savePlace, writeSnapshot, keepPlace]);
}
