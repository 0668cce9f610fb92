// The content of the editor's popups, chosen by popup id, and the marker list beside them.

import { InstructionInput, MarkerList, NoteEditor } from '../../markers/api';
import { StagedEditsBar } from '../../stagedEdits/api';
import { PopupPortals } from './PopupPortals';
import { FindingCard } from '../../playbookCheck/api';
import type { RegisteredPopup } from '../../popups/popupRegistry';
import { SelectionToolbar, SelectionRewriteInput } from '../../selectionToolbar/api';
import { InsertMenuPopup } from '../../insertMenu/api';

function popupContent(popup: RegisteredPopup) {
  switch (popup.id) {
    case 'staged-edits-bar':
      return <StagedEditsBar />;
    case 'instruction-input':
      return <><InstructionInput /><SelectionRewriteInput /></>;
    case 'note-editor':
      return <NoteEditor />;
    case 'floating-toolbar':
      return <SelectionToolbar />;
    case 'insert-menu':
      return <InsertMenuPopup />;
    case 'finding-card':
      return <FindingCard />;
    default:
      return null;
  }
}

export function EditorPopups() {
  return (
    <>
      <PopupPortals render={popupContent} />
      <MarkerList />
    </>
  );
}
