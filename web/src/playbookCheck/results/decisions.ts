// What the user does with a playbook result: dismissing and restoring findings, showing fallbacks,
// inserting a position's model wording for review, the report document, and whether the document
// changed since the check.

import { toast } from 'sonner';
import { chat, chatStore, type ChatEntry } from '../../chat/api';
import { markersFromMessage, markersStore, usePlaybookUiStore } from '../../markers/api';
import { shownEditorFor, stagedEditsStore } from '../../stagedEdits/api';
import { blockInsertion } from '../../editor/viewMath';
import { withoutEnclosingQuotes } from '../../suggestedFixes/api';
import { useVirtualDocumentsStore, newDraftFrontmatter, replaceTitleLine } from '../../stores/virtualDocumentsStore';
import { useOpenFilesStore } from '../../stores/openFilesStore';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { useDocumentsStore } from '../../stores/documentsStore';
import { editorContentForDocument, immediateSessionId } from '../../documents/api';
import { getActiveEditor } from '../../stores/activeEditor';
import { isVirtualPath } from '../../files/fileKinds';
import { getFileLabel } from '../../files/pathHelpers';
import { exceptionsFor } from './exceptionsStore';
import { playbookReportMarkdown, reportTitle, type ReportStaleness } from './report';
import { positionVerdict } from './verdicts';

export const OPEN_TO_INSERT = 'Open the document to insert the wording.';
export const PLACE_CURSOR = 'Place the cursor where the clause belongs.';
export const INSERTED_FOR_REVIEW = 'Inserted for review. Run the check again to verify.';
export const REPORT_FAILED = 'Could not create the report.';

const markerId = (messageId: string, findingId: string) => `${messageId}_${findingId}`;

export function dismissFinding(documentId: string, messageId: string, findingId: string): void {
  chat.dismissFinding(documentId, messageId, findingId);
  markersStore.getState().removeMarkers([markerId(messageId, findingId)]);
}

/** Brings dismissed findings back; an active result shows their markers again. */
export function restoreFindings(documentId: string, messageId: string, ids: readonly string[]): void {
  for (const id of ids) chat.restoreFinding(documentId, messageId, id);
  const entry = chat.getMessage(documentId, messageId);
  if (entry === undefined || entry.isActive === false) return;
  const wanted = new Set(ids.map((id) => markerId(messageId, id)));
  const markers = markersFromMessage(documentId, entry).filter((marker) => wanted.has(marker.id));
  if (markers.length > 0) markersStore.getState().reactivateMarkers(markers, editorContentForDocument(documentId));
}

const isActivePlaybook = (entry: ChatEntry) => entry.messageType === 'playbook_result' && entry.playbookResult !== undefined && entry.isActive !== false;

export function setShowFallbacks(flag: boolean): void {
  if (usePlaybookUiStore.getState().showFallbacks === flag) return;
  usePlaybookUiStore.getState().setShowFallbacksFlag(flag);
  const markers = markersStore.getState();
  if (!flag) {
    const fallbacks = [...markers.markers.values()].filter((marker) => marker.position?.verdict === 'fallback').map((marker) => marker.id);
    if (fallbacks.length > 0) markers.removeMarkers(fallbacks);
    return;
  }
  for (const [documentId, entries] of Object.entries(chatStore.getState().documents)) {
    for (const entry of entries ?? []) {
      if (!isActivePlaybook(entry)) continue;
      const fallbacks = markersFromMessage(documentId, entry, { showFallbacks: true }).filter((marker) => marker.position?.verdict === 'fallback');
      if (fallbacks.length > 0) markers.reactivateMarkers(fallbacks, editorContentForDocument(documentId));
    }
  }
}

/** Stages the model wording of a missing position at the cursor as its own block, for review. */
export function insertModelWording(documentId: string, wording: string): boolean {
  const view = shownEditorFor(documentId);
  if (view === null) {
    toast.info(OPEN_TO_INSERT);
    return false;
  }
  const text = view.state.doc.toString();
  const pos = view.state.selection.main.head;
  const block = blockInsertion(text, pos, withoutEnclosingQuotes(wording));
  const setId = stagedEditsStore.getState().stageResolvedEdit(documentId, { from: pos, to: pos, oldText: '', newText: block.insert }, 'ostrel');
  if (setId === '') {
    toast.info(PLACE_CURSOR);
    return false;
  }
  toast.success(INSERTED_FOR_REVIEW);
  return true;
}

// The stale check: the first 16 hexadecimal digits of the SHA-256 of the trimmed text.

export async function documentHashOf(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text.trim()));
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('').slice(0, 16);
}

export function isStale(documentHash: string | undefined, currentHash: string | null): boolean {
  return documentHash !== undefined && documentHash !== '' && currentHash !== null && currentHash !== documentHash;
}

/** The open document's text when it is the document of the result; null otherwise. */
function openTextOf(documentId: string): string | null {
  const current = useCurrentDocumentStore.getState();
  const path = current.filePath;
  if (path === null || (path !== documentId && immediateSessionId(path) !== documentId)) return null;
  return getActiveEditor(path)?.getDocText() ?? current.content;
}

function documentLabel(documentId: string): string {
  const current = useCurrentDocumentStore.getState();
  const path = current.filePath;
  if (path !== null && (path === documentId || immediateSessionId(path) === documentId)) {
    const title = isVirtualPath(path) ? useVirtualDocumentsStore.getState().getEntry(path)?.title : typeof current.frontmatter.title === 'string' ? current.frontmatter.title : getFileLabel(path);
    if (title !== undefined && title.trim() !== '') return title.trim();
  }
  if (documentId.includes('/') || documentId.includes('\\')) return getFileLabel(documentId);
  return 'Untitled document';
}

/** Opens the report of a playbook result as a new unsaved document; its path, or null on failure. */
export async function createPlaybookReport(message: ChatEntry): Promise<string | null> {
  try {
    const result = message.playbookResult;
    if (result === undefined) throw new Error('not a playbook result');
    const text = openTextOf(message.documentId);
    let staleness: ReportStaleness = 'not_open';
    if (text !== null) staleness = isStale(result.documentHash, await documentHashOf(text)) ? 'changed' : 'unchanged';
    const label = documentLabel(message.documentId);
    const body = playbookReportMarkdown({ result, checkedAt: new Date(message.createdAt), documentLabel: label, exceptions: exceptionsFor(message.documentId), staleness });
    const title = reportTitle(label);
    const path = useVirtualDocumentsStore.getState().createVirtualWithContent({ title, frontmatter: replaceTitleLine(newDraftFrontmatter(), title), extension: '.md', initialContent: body });
    useOpenFilesStore.getState().openFile(path);
    useDocumentsStore.getState().selectDocument(path);
    return path;
  } catch (error) {
    console.warn('[playbook] report failed:', error);
    toast.error(REPORT_FAILED);
    return null;
  }
}

