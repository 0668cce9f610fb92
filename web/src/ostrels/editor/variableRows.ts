// The variables editor works on rows (a list that may hold blank or repeated names while the user
// types) and hands the recipe a map rebuilt from them after every change: rows with a blank name
// are dropped and of rows with the same trimmed name the last one wins.

import type { VariableDefinition } from '../catalogue';

export type VariableType = VariableDefinition['type'];

export interface VariableRow {
  /** A key for the view that survives renames. */
  readonly key: number;
  readonly name: string;
  readonly definition: VariableDefinition;
}

export const VARIABLE_TYPES: readonly { readonly value: VariableType; readonly label: string }[] = [
  { value: 'text', label: 'Text' },
  { value: 'select', label: 'Select' },
  { value: 'slider', label: 'Slider' },
  { value: 'checkbox', label: 'Checkbox' },
];

let nextKey = 1;

export function rowsFromMap(variables: Readonly<Record<string, VariableDefinition>> | undefined): VariableRow[] {
  return Object.entries(variables ?? {}).map(([name, definition]) => ({ key: nextKey++, name, definition }));
}

export function mapFromRows(rows: readonly VariableRow[]): Record<string, VariableDefinition> {
  const map: Record<string, VariableDefinition> = {};
  for (const row of rows) {
    const name = row.name.trim();
    if (name === '') continue;
    map[name] = row.definition;
  }
  return map;
}

/** Whether the row's name is blank or also used by another row. */
export function isInvalidName(rows: readonly VariableRow[], row: VariableRow): boolean {
  const name = row.name.trim();
  return name === '' || rows.some((other) => other.key !== row.key && other.name.trim() === name);
}

/** "variable", else "variable_2", "variable_3", … : the first name no row uses yet. */
export function newVariableName(rows: readonly VariableRow[]): string {
  const taken = new Set(rows.map((row) => row.name.trim()));
  if (!taken.has('variable')) return 'variable';
  for (let suffix = 2; ; suffix++) if (!taken.has(`variable_${suffix}`)) return `variable_${suffix}`;
}

export function addRow(rows: readonly VariableRow[]): VariableRow[] {
  return [...rows, { key: nextKey++, name: newVariableName(rows), definition: { type: 'text' } }];
}

export function defaultDefinition(type: VariableType): VariableDefinition {
  switch (type) {
    case 'text':
      return { type };
    case 'select':
      return { type, options: ['option'] };
    case 'slider':
      return { type, min: 0, max: 1, step: 0.1 };
    case 'checkbox':
      return { type, default: false };
  }
}

/** A new type's default definition, keeping the label and the description. */
export function changeType(definition: VariableDefinition, type: VariableType): VariableDefinition {
  const next: Record<string, unknown> = { ...defaultDefinition(type) };
  if (definition.label !== undefined) next.label = definition.label;
  if (definition.description !== undefined) next.description = definition.description;
  return next as unknown as VariableDefinition;
}

/** Sets a field of a definition; undefined removes it. */
export function withField(definition: VariableDefinition, field: string, value: unknown): VariableDefinition {
  const next: Record<string, unknown> = { ...definition };
  if (value === undefined) delete next[field];
  else next[field] = value;
  return next as unknown as VariableDefinition;
}

/** A text field's value: blank removes it. */
export const textValue = (text: string): string | undefined => (text.trim() === '' ? undefined : text);

/**
 * New options of a select from the comma-separated text: trimmed, empty parts dropped, one empty
 * option when none is left; the default stays only while it is still an option.
 */
export function withOptions(definition: Extract<VariableDefinition, { type: 'select' }>, text: string): VariableDefinition {
  const parts = text.split(',').map((part) => part.trim()).filter((part) => part !== '');
  const options = parts.length === 0 ? [''] : parts;
  const next = withField(definition, 'options', options);
  return definition.default !== undefined && !options.includes(definition.default) ? withField(next, 'default', undefined) : next;
}

/** A number field of a slider: blank gives `blank` (undefined removes the field). */
export function numberValue(text: string, blank: number | undefined): number | undefined {
  if (text.trim() === '') return blank;
  const value = Number(text);
  return Number.isFinite(value) ? value : blank;
}
