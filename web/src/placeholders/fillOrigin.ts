// What the fill dialog was opened on: a template (its source), or the file shown in the editor;
// the output's default name and folder, and whether a playbook is made.

import { isPlaybookPath } from '../files/fileKinds';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { defaultOutput, type OutputDefaults } from './outputNames';
import type { TemplateFillSource } from './placeholdersStore';

export interface FillOrigin {
  /** The file shown in the editor when the dialog is not on a template. */
  readonly filePath: string | null;
  /** That file when it is saved (no draft). */
  readonly savedPath: string | null;
  readonly defaults: OutputDefaults;
  readonly playbook: boolean;
}

export function fillOrigin(source: TemplateFillSource | null): FillOrigin {
  const current = useCurrentDocumentStore.getState();
  const filePath = source === null ? current.filePath : null;
  const draftTitle = filePath !== null && filePath.startsWith('virtual://') ? (useVirtualDocumentsStore.getState().getEntry(filePath)?.title ?? null) : null;
  const defaults = source !== null ? { filename: source.defaultFilename, directory: source.defaultDirectory } : defaultOutput(filePath, draftTitle);
  const playbook = source !== null ? /\.playbook\.md$/i.test(source.defaultFilename) : filePath !== null && isPlaybookPath(filePath);
  return { filePath, savedPath: filePath !== null && !filePath.startsWith('virtual://') ? filePath : null, defaults, playbook };
}
