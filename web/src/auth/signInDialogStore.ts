// Whether the sign-in dialog is open, and what to do once the user is signed in. Every place that
// offers "Sign in" opens it through `openSignInDialog`.

import { create } from 'zustand';

interface SignInDialogState {
  isOpen: boolean;
  onSuccess: (() => void) | null;
}

export const useSignInDialog = create<SignInDialogState>()(() => ({ isOpen: false, onSuccess: null }));

export function openSignInDialog(onSuccess?: () => void): void {
  useSignInDialog.setState({ isOpen: true, onSuccess: onSuccess ?? null });
}

export function closeSignInDialog(): void {
  useSignInDialog.setState({ isOpen: false, onSuccess: null });
}
