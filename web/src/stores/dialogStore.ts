// The shared confirmation and one-line prompt. One dialog at a time: a new request answers the
// pending one as cancelled (false, or null for a prompt) before it is shown.

import { create } from 'zustand';

export interface ConfirmOptions {
  readonly title: string;
  readonly message?: React.ReactNode;
  readonly confirmLabel?: string;
  readonly cancelLabel?: string;
  /** A destructive action: the confirm button is dangerous and the focus starts on cancel. */
  readonly destructive?: boolean;
}

export interface PromptOptions {
  readonly title: string;
  readonly placeholder?: string;
  readonly defaultValue?: string;
  readonly confirmLabel?: string;
  /** An error text for the trimmed value, or nothing when it is acceptable. */
  readonly validate?: (value: string) => string | null | undefined;
}

export type PendingDialog =
  | { readonly kind: 'confirm'; readonly id: number; readonly options: ConfirmOptions; readonly resolve: (answer: boolean) => void }
  | { readonly kind: 'prompt'; readonly id: number; readonly options: PromptOptions; readonly resolve: (answer: string | null) => void };

interface DialogState {
  pending: PendingDialog | null;
}

export const useDialogStore = create<DialogState>()(() => ({ pending: null }));

let nextId = 1;

function cancelPending(): void {
  const pending = useDialogStore.getState().pending;
  if (pending === null) return;
  useDialogStore.setState({ pending: null });
  if (pending.kind === 'confirm') pending.resolve(false);
  else pending.resolve(null);
}

/** Asks a yes-or-no question; resolves true only when the user confirms. */
export function confirm(options: ConfirmOptions): Promise<boolean> {
  cancelPending();
  return new Promise<boolean>((resolve) => {
    useDialogStore.setState({ pending: { kind: 'confirm', id: nextId++, options, resolve } });
  });
}

/** Asks for one line of text; resolves the trimmed text, or null when cancelled. */
export function prompt(options: PromptOptions): Promise<string | null> {
  cancelPending();
  return new Promise<string | null>((resolve) => {
    useDialogStore.setState({ pending: { kind: 'prompt', id: nextId++, options, resolve } });
  });
}

/** Answers the dialog `id` (ignored when another one has replaced it). */
export function answerDialog(id: number, answer: boolean | string | null): void {
  const pending = useDialogStore.getState().pending;
  if (pending === null || pending.id !== id) return;
  useDialogStore.setState({ pending: null });
  if (pending.kind === 'confirm') pending.resolve(answer === true);
  else pending.resolve(typeof answer === 'string' ? answer : null);
}

/** Cancels whatever dialog is open (used when the page closes). */
export const cancelOpenDialog = cancelPending;
