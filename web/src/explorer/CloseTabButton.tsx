// The close button of an Open Files row. While the document's chat answers it shows a sparkle and
// "Cancel AI chat" (a click cancels the chat, not the tab); while a recipe runs on the document,
// "Running ostrel..."; while suggested fixes are generated for it, "Generating suggestions...". After
// a result finished for the document while another one was in the editor it shows a check mark and
// "Finished"; hovering it (or opening the document) clears the mark. Otherwise it closes the tab.

import { Icon } from '../components/Icon';
import { Sparkle } from '../components/Sparkle';
import { immediateSessionId, clearCompleted, useCompletedInBackground } from '../documents/api';
import { cancelChatFromRow, useChatStore } from '../chat/api';
import { useOstrelsUiStore } from '../ostrels/api';
import { useCandidatesStore } from '../suggestedFixes/api';
import styles from './Explorer.module.css';

type CloseButtonState = 'chat' | 'ostrel' | 'suggestions' | 'finished' | 'close';

const CLOSE_BUTTON_TITLES: Readonly<Record<CloseButtonState, string>> = {
  chat: 'Cancel AI chat',
  ostrel: 'Running ostrel...',
  suggestions: 'Generating suggestions...',
  finished: 'Finished',
  close: 'Close file',
};

/** The first of the document's states that applies, in the order the button tells them. */
function closeButtonState(busy: { chatting: boolean; runningOstrel: boolean; suggesting: boolean; finished: boolean }): CloseButtonState {
  if (busy.chatting) return 'chat';
  if (busy.runningOstrel) return 'ostrel';
  if (busy.suggesting) return 'suggestions';
  return busy.finished ? 'finished' : 'close';
}

export function CloseTabButton({ path, title, onClose }: { readonly path: string; readonly title: string; readonly onClose: (path: string) => void }) {
  const documentId = immediateSessionId(path);
  const chatting = useChatStore((state) => documentId !== null && state.loadingDocuments[documentId] === true);
  const runningOstrel = useOstrelsUiStore((state) => documentId !== null && state.executingOstrels[documentId] !== undefined);
  const suggesting = useCandidatesStore((state) => documentId !== null && state.active[documentId]?.status === 'loading');
  const finished = useCompletedInBackground(documentId);
  const state = closeButtonState({ chatting, runningOstrel, suggesting, finished });
  const busy = state === 'chat' || state === 'ostrel' || state === 'suggestions';
  return (
    <button
      type="button"
      className={state === 'finished' ? `${styles.iconButton} ${styles.finished}` : styles.iconButton}
      aria-label={state === 'close' || state === 'finished' ? `Close ${title}` : CLOSE_BUTTON_TITLES[state]}
      title={CLOSE_BUTTON_TITLES[state]}
      data-finished={state === 'finished' || undefined}
      data-state={state}
      onPointerDown={(event) => event.stopPropagation()}
      onPointerEnter={() => {
        if (state === 'finished' && documentId !== null) clearCompleted(documentId);
      }}
      onClick={(event) => {
        event.stopPropagation();
        if (state === 'chat' && documentId !== null) void cancelChatFromRow(documentId);
        else onClose(path);
      }}
    >
      {busy ? <Sparkle size={12} /> : <Icon name={state === 'finished' ? 'check' : 'x'} size={12} />}
    </button>
  );
}
