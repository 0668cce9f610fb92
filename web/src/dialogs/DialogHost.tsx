// Serves the shared confirm and prompt dialogs to the whole page.

import { useCallback, type ReactNode } from 'react';
import { ConfirmDialog } from './ConfirmDialog';
import { PromptDialog } from './PromptDialog';
import { answerDialog, confirm, prompt, useDialogStore } from '../stores/dialogStore';

export function ConfirmProvider({ children }: { readonly children?: ReactNode }) {
  const pending = useDialogStore((state) => state.pending);
  const id = pending?.id ?? 0;
  const onCancel = useCallback(() => answerDialog(id, pending?.kind === 'prompt' ? null : false), [id, pending?.kind]);
  return (
    <>
      {children}
      {pending?.kind === 'confirm' && (
        <ConfirmDialog key={pending.id} {...pending.options} onConfirm={() => answerDialog(pending.id, true)} onCancel={onCancel} />
      )}
      {pending?.kind === 'prompt' && (
        <PromptDialog key={pending.id} options={pending.options} onConfirm={(value) => answerDialog(pending.id, value)} onCancel={onCancel} />
      )}
    </>
  );
}

/** The shared confirmation function. */
export function useConfirm(): typeof confirm {
  return confirm;
}

/** The shared one-line prompt function. */
export function usePrompt(): typeof prompt {
  return prompt;
}
