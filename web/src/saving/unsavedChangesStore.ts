// The unsaved-changes dialog: which name it shows and the answer it gives (Save, Don't Save, Cancel).
// One dialog at a time: a new request answers a pending one Cancel.

import { create } from 'zustand';

export type UnsavedAnswer = 'save' | 'discard' | 'cancel';

interface UnsavedChangesState {
  open: boolean;
  name: string;
  resolve: ((answer: UnsavedAnswer) => void) | null;
}

export const useUnsavedChangesStore = create<UnsavedChangesState>()(() => ({ open: false, name: '', resolve: null }));

/** The name for several paths: the one label, or the count followed by " files". */
export function unsavedName(labels: readonly string[]): string {
  return labels.length === 1 ? (labels[0] ?? '') : `${labels.length} files`;
}

/** The verb that follows the name: "have" for a count of files, else "has". */
export function unsavedVerb(name: string): 'has' | 'have' {
  return /^\d+ files$/.test(name) ? 'have' : 'has';
}

/** Opens the dialog for `name`; resolves with the user's answer. */
export function askUnsavedChanges(name: string): Promise<UnsavedAnswer> {
  useUnsavedChangesStore.getState().resolve?.('cancel');
  return new Promise((resolve) => {
    useUnsavedChangesStore.setState({ open: true, name, resolve });
  });
}

export function answerUnsavedChanges(answer: UnsavedAnswer): void {
  const { resolve } = useUnsavedChangesStore.getState();
  useUnsavedChangesStore.setState({ open: false, name: '', resolve: null });
  resolve?.(answer);
}
