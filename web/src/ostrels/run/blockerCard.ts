// A notice in the chat instead of an error: the user must sign in, or install a model, before the
// run can go; the card offers the way there and keeps what is needed to run it again.

import { chat } from '../../chat/api';
import { useAuthStore } from '../../auth/api';
import { blockerFor } from '../../statusBar/api';
import { useModelsStore } from '../../stores/modelsStore';
import { hasInstalledChatModel } from '../../stores/firstRunCard';
import type { LLMError } from '../models/llmError';
import type { RetryInfo } from './executionRequest';

export function postBlockerCard(documentId: string | null) {
  return (error: LLMError, retry?: RetryInfo): void => {
    const target = documentId ?? retry?.documentId ?? null;
    if (target === null) {
      console.warn('[ostrels] no document to post the blocker card to', error);
      return;
    }
    const signedIn = useAuthStore.getState().user !== null;
    const blocker =
      error.type === 'auth_required'
        ? blockerFor('needs-auth', { mode: 'cloud', modelsLoaded: true, chatModelInstalled: hasInstalledChatModel(useModelsStore.getState().storage), signedIn: false })
        : blockerFor('needs-model', { mode: 'local', modelsLoaded: true, chatModelInstalled: false, signedIn });
    if (blocker === null) return;
    chat.addMessage(target, {
      messageType: 'blocker_result',
      source: { type: 'assistant' },
      status: 'completed',
      blockerResult: { ...blocker, ...(retry !== undefined ? { retryInfo: retry } : {}) },
    });
  };
}
