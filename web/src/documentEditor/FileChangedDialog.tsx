// The "File Changed" dialog: the file was changed by another program while the tab had unsaved
// text. The user reloads the file from disk or keeps their text (which then replaces the file).

import { ConfirmDialog } from '../dialogs/api';

export function FileChangedDialog({ onReload, onKeep }: { readonly onReload: () => void; readonly onKeep: () => void }) {
  return (
    <ConfirmDialog
      title="File Changed"
      message="This file was modified outside the editor. What would you like to do?"
      confirmLabel="Keep my changes"
      cancelLabel="Reload from disk"
      dismissOnBackdrop={false}
      dismissOnEscape={false}
      onConfirm={onKeep}
      onCancel={onReload}
    />
  );
}
