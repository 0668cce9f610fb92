// What stands over and around the shown view: the section names in the margin, the popups, the
// context menu, the placeholders' pill and the selection toolbar. They depend on the view and the
// file alone: a keystroke draws the editor's frame again (its document view holds the new text),
// and these need not be drawn with it.

import { memo } from 'react';
import type { EditorView } from '@codemirror/view';
import { SectionLabels } from '../editor/SectionLabels';
import { FillPlaceholdersPill } from '../placeholders/api';
import type { HeldText } from '../saving/api';
import { SelectionToolbarHost } from '../selectionToolbar/api';
import { EditorContextMenu } from './contextMenu/EditorContextMenu';
import { EditorPopups } from './popups/EditorPopups';

const ViewSectionLabels = memo(SectionLabels);
const ViewPopups = memo(EditorPopups);
const ViewContextMenu = memo(EditorContextMenu);
const ViewSelectionToolbar = memo(SelectionToolbarHost);

export interface EditorOverlaysProps {
  /** The mounted view, or null while there is none. */
  readonly view: EditorView | null;
  readonly host: HTMLElement | null;
  readonly filePath: string;
  readonly documentId: string | null | undefined;
  readonly markdown: boolean;
  readonly loaded: boolean;
  /** The document state's text, which the placeholders' pill reads. */
  readonly text: string | HeldText;
}

export function EditorOverlays({ view, host, filePath, documentId, markdown, loaded, text }: EditorOverlaysProps) {
  return (
    <>
      {markdown && view !== null && host !== null && <ViewSectionLabels view={view} host={host} />}
      {view !== null && <ViewPopups />}
      {view !== null && <ViewContextMenu view={view} />}
      {markdown && loaded && documentId !== null && documentId !== undefined && <FillPlaceholdersPill documentId={documentId} text={text} />}
      {view !== null && <ViewSelectionToolbar view={view} documentId={documentId ?? null} filePath={filePath} markdown={markdown} />}
    </>
  );
}
