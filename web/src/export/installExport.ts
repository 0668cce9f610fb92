// "/export" in the omnibox: "pdf" or "html" exports at once with title and date; anything else opens
// the "Export Document" dialog. A failure is shown as a notification by the export itself.

import { toast } from 'sonner';
import { registerSlashCommand } from '../chat/api';
import { getActiveEditor } from '../stores/activeEditor';
import { exportActiveDocument } from './ExportDialog';
import { useExportStore } from './exportStore';

export const OPEN_DOCUMENT_TO_EXPORT = 'Open a document to export';

/** Opens the export dialog for the document in the editor; with none shown it says so. */
export function openExportDialog(): void {
  if (getActiveEditor() === null) {
    toast.error(OPEN_DOCUMENT_TO_EXPORT);
    return;
  }
  useExportStore.getState().openDialog();
}

export function runExportCommand(args: string): void {
  const format = args.trim().toLowerCase();
  if (format === 'pdf' || format === 'html') void exportActiveDocument(format, true);
  else openExportDialog();
}

/** Offers "/export" in the omnibox; the answer withdraws it. */
export function installExportCommand(): () => void {
  return registerSlashCommand('export', runExportCommand);
}
