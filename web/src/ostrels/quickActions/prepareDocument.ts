// Before a quick action runs on a real file, the file's session id becomes permanent (written into
// its front matter), so that the run's cards and markers stay with the file. A run whose document
// turned out to carry another id does not start: the user tries again on the settled id.

import { toast } from 'sonner';
import { commitSessionDocumentId } from '../../documents/api';
import { rekeySessionData } from '../../stores/sessionRekey';
import { canHaveFrontmatterId, isVirtualPath } from '../../files/fileKinds';
import { errorText } from '../../ipc/answer';

export const IDENTITY_CHANGED = 'Document identity changed - please try again';
export const PREPARE_FAILED = 'Could not prepare document for action';

/** Whether the run may go on the bar's document id. */
export async function prepareDocument(filePath: string | null, documentId: string): Promise<boolean> {
  if (filePath === null || isVirtualPath(filePath) || !canHaveFrontmatterId(filePath)) return true;
  try {
    const committed = await commitSessionDocumentId(filePath, documentId, (fromId, toId) => void rekeySessionData(fromId, toId));
    if (committed === documentId) return true;
    toast.warning(IDENTITY_CHANGED, { duration: 4000 });
    return false;
  } catch (error) {
    console.error('[QuickActionsBar] commit failed before execute:', error);
    toast.error(PREPARE_FAILED, { description: errorText(error), duration: 4000 });
    return false;
  }
}
