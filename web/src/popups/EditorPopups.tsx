// The content of the editor's popups, chosen by popup id.

import { StagedEditsBar } from '../stagedEdits/StagedEditsBar';
import { PopupPortals } from './PopupPortals';
import type { RegisteredPopup } from './popupRegistry';

function popupContent(popup: RegisteredPopup) {
  switch (popup.id) {
    case 'staged-edits-bar':
      return <StagedEditsBar />;
    default:
      return null;
  }
}

export function EditorPopups() {
  return <PopupPortals render={popupContent} />;
}
