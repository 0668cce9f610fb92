// Where the dialog's data comes from: the playbook files of every workspace root, the template
// library's playbooks, the estimate of a check, and whether the local chat model passed the
// playbook check tests.

import { toast } from 'sonner';
import { documentTemplates, localEngine, ostrels as ostrelsApi } from '../../ipc/api';
import { scanFilesForRoot } from '../../ipc/files';
import { filesFromAnswer } from '../../files/fileTree';
import { useWorkspaceRootsStore } from '../../stores/workspaceRootsStore';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { openSettings } from '../../stores/openSettings';
import type { ExecutionEstimate } from '../../ostrels/api';
import { HELP_ARTICLE, HELP_SECTIONS } from './inspection';
import { filePlaybooks, withLibrary, type LibraryTemplate, type PlaybookEntry } from './playbookList';
import { openManualArticle } from '../../docs/api';
import { requestEditDocumentTemplate } from '../../stores/templateEditRequests';
import { anything, listOf, nullable, oneOf, readAnswer, shaped } from '../../ipc/answerReader';

async function rootFiles(): Promise<{ root: string; files: string[] }[]> {
  let roots = useWorkspaceRootsStore.getState().roots;
  if (!useWorkspaceRootsStore.getState().loaded) {
    await useWorkspaceRootsStore.getState().refreshRoots().catch(() => undefined);
    roots = useWorkspaceRootsStore.getState().roots;
  }
  return Promise.all(
    roots.map(async ({ path }) => {
      try {
        return { root: path, files: filesFromAnswer(await scanFilesForRoot(path)).map((file) => file.path) };
      } catch {
        return { root: path, files: [] };
      }
    }),
  );
}

function libraryFrom(answer: unknown): LibraryTemplate[] {
  const list = Array.isArray(answer) ? answer : Array.isArray((answer as { templates?: unknown } | null)?.templates) ? (answer as { templates: unknown[] }).templates : [];
  const templates: LibraryTemplate[] = [];
  for (const item of list) {
    const record = item as { id?: unknown; name?: unknown; path?: unknown; builtin?: unknown; kind?: unknown };
    if (typeof record.id !== 'string' || typeof record.path !== 'string') continue;
    if (record.kind !== undefined && record.kind !== 'playbook' && !record.path.toLowerCase().endsWith('.playbook.md')) continue;
    templates.push({ id: record.id, name: typeof record.name === 'string' ? record.name : record.id, path: record.path, builtin: record.builtin === true });
  }
  return templates;
}

export async function listLibrary(): Promise<LibraryTemplate[]> {
  try {
    return libraryFrom(await documentTemplates.list());
  } catch {
    console.warn('[playbook] template library not listed');
    return [];
  }
}

export async function listPlaybooks(documentPath: string | null): Promise<PlaybookEntry[]> {
  const [roots, library] = await Promise.all([rootFiles(), listLibrary()]);
  return withLibrary(filePlaybooks(roots, documentPath), library);
}

/** The cut a local estimate gets of the content: 65536 characters, never half a surrogate pair. */
export function estimateSample(content: string): string {
  if (content.length <= 65536) return content;
  const code = content.charCodeAt(65535);
  return content.slice(0, code >= 0xd800 && code <= 0xdbff ? 65535 : 65536);
}

export async function estimateCheck(ostrelId: string, content: string, bytes: number, mode: 'local' | 'cloud', playbookPath: string): Promise<ExecutionEstimate> {
  return readAnswer('estimate_ostrel_execution', await ostrelsApi.estimateExecution({
    ostrelId,
    contentBytes: bytes,
    provider: mode,
    stepsCount: 0,
    ...(mode === 'local' ? { content: estimateSample(content) } : {}),
    playbookPath,
  }), shaped<ExecutionEstimate>());
}

export type ModelSupport = 'supported' | 'unsupported' | 'untested';

/** What the curated catalogue says of the local chat model's playbook checks. */
export async function localModelSupport(): Promise<ModelSupport> {
  const chosen = useAiSettingsStore.getState().localChatModel;
  const answer = readAnswer('list_curated_models', await localEngine.listCuratedModels(), oneOf<{ models?: unknown } | unknown[] | null>('a list or an object', listOf(anything), nullable(shaped())));
  const list = Array.isArray(answer) ? answer : Array.isArray((answer as { models?: unknown } | null)?.models) ? ((answer as { models: unknown[] }).models) : [];
  for (const item of list) {
    const record = item as { id?: unknown; playbook_check?: unknown; quants?: unknown };
    const files = Array.isArray(record.quants) ? record.quants.map((quant) => (quant as { file_name?: unknown; filename?: unknown }).file_name ?? (quant as { filename?: unknown }).filename) : [];
    if (record.id !== chosen && !files.includes(chosen)) continue;
    return record.playbook_check === 'supported' || record.playbook_check === 'unsupported' ? record.playbook_check : 'untested';
  }
  return 'untested';
}

export function openHelp(section: keyof typeof HELP_SECTIONS): void {
  openManualArticle(HELP_ARTICLE, HELP_SECTIONS[section]);
}

/** The user's copy of a built-in template: "-copy" counts as 0, "-copy-N" as N; the lowest wins. */
export function existingCopy(builtinId: string, templates: readonly LibraryTemplate[]): LibraryTemplate | null {
  const stem = builtinId.replace(/(\.playbook)?\.md$/iu, '');
  let best: { template: LibraryTemplate; number: number } | null = null;
  for (const template of templates) {
    if (template.builtin) continue;
    const match = /^(.*)-copy(?:-(\d+))?(?:\.playbook\.md|\.md)?$/iu.exec(template.id);
    if (match === null || match[1] !== stem) continue;
    const number = match[2] === undefined ? 0 : Number(match[2]);
    if (best === null || number < best.number) best = { template, number };
  }
  return best?.template ?? null;
}

/** Opens the template library's editor on template `id`. */
function openTemplateEditor(id: string): void {
  requestEditDocumentTemplate(id);
  openSettings('templates');
}

/** Opens a library playbook for editing: the user's own, else their copy of a built-in, else a new copy. */
export async function customizeTemplate(entry: NonNullable<PlaybookEntry['library']>): Promise<void> {
  if (!entry.builtin) {
    openTemplateEditor(entry.templateId);
    return;
  }
  const copy = existingCopy(entry.templateId, await listLibrary());
  if (copy !== null) {
    openTemplateEditor(copy.id);
    toast.info(`Opened your copy, "${copy.name}". To start over, use Duplicate in Settings.`);
    return;
  }
  try {
    const created = readAnswer('doc_templates_duplicate', await documentTemplates.duplicate(entry.templateId), nullable(shaped<{ id?: unknown; name?: unknown }>()));
    if (typeof created?.id === 'string') openTemplateEditor(created.id);
    else openSettings('templates');
    toast.info(`"${typeof created?.name === 'string' ? created.name : entry.name}" is in your Document Templates.`);
  } catch (error) {
    console.warn('[playbook] template not duplicated:', error);
    openSettings('templates');
  }
}
