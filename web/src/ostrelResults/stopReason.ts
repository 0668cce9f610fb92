// What the stop reason of a model call says about its answer.

export type StopReasonKind = 'cut_off' | 'refused';

export function stopReasonKind(reason: string | null | undefined): StopReasonKind | null {
  if (reason === 'max_tokens' || reason === 'model_context_window_exceeded') return 'cut_off';
  if (reason === 'refusal') return 'refused';
  return null;
}
