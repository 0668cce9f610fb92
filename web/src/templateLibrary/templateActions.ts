// What menus, the picker and the top bar do with templates: start a new document (or a series from a
// table) from one, start a blank playbook, and save the open document as a template.

import { toast } from 'sonner';
import { documentTemplates, placeholders } from '../ipc/api';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { openSettings } from '../stores/openSettings';
import { PLAYBOOK_SUFFIX } from '../files/fileKinds';
import {
  actionErrorText,
  bodyForNewDocument,
  defaultTemplateFilename,
  draftFrontmatter,
  instanceText,
  kindExtension,
  needsFillDialog,
  saveAsTemplateKind,
  templateTitle,
} from './libraryRules';
import { readTemplateInstance } from './templateTypes';
import { openFillDialog, readTableFile, type TemplateFillSource } from './placeholderServices';
import { requestEditDocumentTemplate } from '../stores/templateEditRequests';
import { useTemplateLibraryStore } from './templateLibraryStore';

export const NO_PLACEHOLDERS_FOR_TABLE = 'This template has no placeholders to fill from a table.';
export const SAVED_AS_TEMPLATE = 'Saved as a Document Template.';

const showFailure = (error: unknown) => toast.error(actionErrorText(error));

/** Opens a new draft and makes it the active tab. */
function openDraft(title: string, frontmatter: string, extension: string, folder: string, body: string): string {
  const path = useVirtualDocumentsStore.getState().createVirtualWithContent({ targetFolder: folder, title, frontmatter, extension, initialContent: body });
  useDocumentsStore.getState().selectDocument(path);
  return path;
}

/**
 * A new document from template `id` in `targetFolder`: straight to an unsaved document when there is
 * nothing to fill, else through the fill dialog (with the table at `csvPath` for a series).
 */
export async function newFromTemplate(id: string, targetFolder: string, csvPath?: string): Promise<void> {
  let instance;
  try {
    instance = readTemplateInstance(await documentTemplates.instantiate(id));
  } catch (error) {
    showFailure(error);
    return;
  }
  if (instance === null) {
    showFailure(null);
    return;
  }
  const text = instanceText(instance);
  let hasPlaceholders = false;
  if (instance.kind === 'document') {
    try {
      hasPlaceholders = (await placeholders.has(text)) === true;
    } catch (error) {
      console.warn('[templates] placeholders.has failed:', error);
    }
  }
  let csv: TemplateFillSource['csv'];
  if (csvPath !== undefined) {
    if (!hasPlaceholders) {
      toast(NO_PLACEHOLDERS_FOR_TABLE);
      return;
    }
    const table = await readTableFile(csvPath);
    if ('error' in table) {
      toast.error(table.error);
      return;
    }
    csv = table;
  }
  if (needsFillDialog(instance.kind, instance.output, hasPlaceholders)) {
    const source: TemplateFillSource = {
      text,
      label: instance.name,
      defaultFilename: defaultTemplateFilename(instance.name, instance.kind),
      defaultDirectory: targetFolder === '' ? null : targetFolder,
      ...(csv === undefined ? {} : { csv }),
      output: instance.output,
    };
    openFillDialog(`template:${id}`, text, source);
    return;
  }
  openDraft(instance.name, draftFrontmatter(instance.name, instance.extra_frontmatter), kindExtension(instance.kind), targetFolder, bodyForNewDocument(instance.body));
}

/** A new unsaved playbook "my-playbook" in `targetFolder`, from the blank playbook text. */
export async function newPlaybook(targetFolder: string): Promise<void> {
  let text: unknown;
  try {
    text = await documentTemplates.blankPlaybook();
  } catch (error) {
    showFailure(error);
    return;
  }
  const title = 'my-playbook';
  openDraft(title, draftFrontmatter(title, ''), PLAYBOOK_SUFFIX, targetFolder, typeof text === 'string' ? text : '');
}

/**
 * Saves `content` as a new template (a playbook for a playbook file or extension), opens it in the
 * library's editor and says so.
 */
export async function saveAsTemplate(content: string, path: string | null, title: string | null, extension: string | null): Promise<void> {
  try {
    const created = await useTemplateLibraryStore.getState().create(saveAsTemplateKind(path, extension), templateTitle(title), content);
    requestEditDocumentTemplate(created.id);
    openSettings('templates');
    toast.success(SAVED_AS_TEMPLATE);
  } catch (error) {
    showFailure(error);
  }
}
