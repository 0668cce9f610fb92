// The highlight button's whole step: the document id the annotation is kept under (the session id
// of a file resolved when the editor has none yet, and written into the file first so that the
// annotation stays with it), then the toggle of the quick annotation.

import { commitSessionDocumentId, ensureSessionDocumentId, isEphemeralDocumentId } from '../documents/api';
import { rekeySessionData } from '../stores/sessionRekey';
import { errorText } from '../ipc/answer';
import { toggleQuickAnnotation, type QuickSelection } from './quickAnnotation';

export const RESOLVE_FAILED_TEXT = 'Failed to resolve document id';
export const ANNOTATION_FAILED_TEXT = 'Failed to create annotation';

export interface AnnotateRequest {
  readonly documentId: string | null;
  readonly filePath: string | null;
  readonly selection: QuickSelection | null;
  /** The current text, read when the annotation is made. */
  readonly docText: () => string;
  readonly color: string;
}

/** Adds or removes the quick annotation of the selection; answers the error text, or null. */
export async function annotateSelection(request: AnnotateRequest): Promise<string | null> {
  const { selection, filePath } = request;
  if (selection === null || selection.from === selection.to) return toggleQuickAnnotation(null, null, '', request.color);
  let documentId = request.documentId !== '' ? request.documentId : null;
  try {
    if (documentId === null && filePath !== null) {
      try {
        documentId = await ensureSessionDocumentId(filePath);
      } catch (error) {
        console.warn('[useQuickAnnotation] ensureSessionDocumentId failed:', error);
        return errorText(error) || RESOLVE_FAILED_TEXT;
      }
    }
    if (documentId !== null && filePath !== null && isEphemeralDocumentId(documentId)) {
      try {
        documentId = await commitSessionDocumentId(filePath, documentId, (fromId, toId) => void rekeySessionData(fromId, toId));
      } catch (error) {
        console.warn('[useQuickAnnotation] commit failed — proceeding with ephemeral id:', error);
      }
    }
    return toggleQuickAnnotation(documentId, selection, request.docText(), request.color);
  } catch (error) {
    console.error('[useQuickAnnotation] Error:', error);
    return errorText(error) || ANNOTATION_FAILED_TEXT;
  }
}
