// The pre-run dialog's values and the rules that enable its Run button: one value per variable
// (text and select values are texts, sliders numbers, checkboxes booleans), and the refusal of a
// run the estimate says must be split but cannot be.

import type { VariableDefinition } from '../catalogue';
import type { ExecutionEstimate } from '../run/executionRequest';

export type VariableValue = string | number | boolean;
export type VariableValues = Readonly<Record<string, VariableValue>>;

export function initialValue(definition: VariableDefinition): VariableValue {
  if (definition.default !== undefined) return definition.default;
  if (definition.type === 'checkbox') return false;
  if (definition.type === 'slider') return definition.min;
  return '';
}

/** The definitions' initial values, replaced by those the caller gives. */
export function initialValues(definitions: Readonly<Record<string, VariableDefinition>>, given: Readonly<Record<string, unknown>> = {}): VariableValues {
  const values: Record<string, VariableValue> = {};
  for (const [name, definition] of Object.entries(definitions)) {
    const value = given[name];
    values[name] = typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean' ? value : initialValue(definition);
  }
  return values;
}

/** The line that refuses the run, or null when the estimate allows it. */
export function refusalLine(estimate: ExecutionEstimate | null | undefined, playbook = false): string | null {
  if (estimate?.will_batch !== true || estimate.execution_available === true) return null;
  const tokens = estimate.est_tokens ?? 0;
  if (estimate.local_ctx_unavailable === true) {
    return (
      `This document (~${tokens} tokens) needs a larger local context window than is currently available. Increase it in Settings → AI → Context Window` +
      (playbook ? '.' : ', or run the Ostrel on a selection.')
    );
  }
  return `This document is too large for a single analysis (~${tokens} tokens, limit ~${estimate.chunk_target_tokens ?? 0}). Try running it on a selection.`;
}

/** Every text or select variable without a default needs a value; sliders and checkboxes always have one. */
export function requiredFilled(definitions: Readonly<Record<string, VariableDefinition>>, values: VariableValues): boolean {
  return Object.entries(definitions).every(([name, definition]) => {
    if (definition.type !== 'text' && definition.type !== 'select') return true;
    if (definition.default !== undefined) return true;
    const value = values[name];
    return typeof value === 'string' && value.trim() !== '';
  });
}
