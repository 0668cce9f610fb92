// The sentences the sign-in dialog shows for a failed request.

export const NETWORK_ERROR = 'Network error. Please try again.';
export const RATE_LIMITED = 'Too many attempts. Please wait a moment.';
export const SIGN_IN_UNAVAILABLE = 'Sign-in is not available in this build of Ostrel.';

/** The message of an error value of the client (or any thrown value). */
export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error !== null && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') return (error as { message: string }).message;
  return String(error);
}

/** A failed code request in the user's words: a network failure, rate limiting, else the backend's message. */
export function sendCodeErrorText(message: string): string {
  if (message.includes('Load failed') || message.includes('fetch')) return NETWORK_ERROR;
  if (message.includes('rate') || message.includes('limit')) return RATE_LIMITED;
  return message;
}
