// The one way every caller opens the support form: the draft takes the kind and the context, then
// Settings shows the Support section.

import { openSettings } from '../stores/openSettings';
import { useSupportDraft, type PrefillRequest } from './supportDraftStore';

export function openSupportForm(request: PrefillRequest = {}): void {
  useSupportDraft.getState().prefill(request);
  openSettings('support');
}
