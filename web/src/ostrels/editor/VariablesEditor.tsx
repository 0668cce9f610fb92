// The editor of a recipe's variables: one row per variable with its name, type and the fields of
// that type. The rows may hold blank or repeated names while the user types; the recipe gets the
// map rebuilt from them after every change.

import { useEffect, useState } from 'react';
import type { VariableDefinition } from '../catalogue';
import {
  addRow,
  changeType,
  isInvalidName,
  mapFromRows,
  numberValue,
  rowsFromMap,
  textValue,
  VARIABLE_TYPES,
  withField,
  withOptions,
  type VariableRow,
  type VariableType,
} from './variableRows';
import styles from './RecipeEditor.module.css';

export interface VariablesEditorProps {
  readonly variables: Readonly<Record<string, VariableDefinition>> | undefined;
  onChange(variables: Record<string, VariableDefinition>): void;
}

function Field({ label, children }: { readonly label: string; readonly children: React.ReactNode }) {
  return (
    <label className={styles.field}>
      <span className={styles.fieldLabel}>{label}</span>
      {children}
    </label>
  );
}

/** A number kept as typed (a blank or a lone "-" stays on screen) while the definition gets its value. */
function NumberField({ label, value, onChange }: { readonly label: string; readonly value: number | undefined; onChange(text: string): void }) {
  const [text, setText] = useState(value === undefined ? '' : String(value));
  return (
    <Field label={label}>
      <input
        type="number"
        className={styles.input}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          onChange(event.target.value);
        }}
      />
    </Field>
  );
}

function TypeFields({ definition, onChange }: { readonly definition: VariableDefinition; onChange(definition: VariableDefinition): void }) {
  const set = (field: string, value: unknown) => onChange(withField(definition, field, value));
  switch (definition.type) {
    case 'text':
      return (
        <>
          <Field label="Default value">
            <input className={styles.input} value={definition.default ?? ''} onChange={(event) => set('default', textValue(event.target.value))} />
          </Field>
          <Field label="Placeholder">
            <input className={styles.input} value={definition.placeholder ?? ''} onChange={(event) => set('placeholder', textValue(event.target.value))} />
          </Field>
        </>
      );
    case 'select':
      return <SelectFields definition={definition} onChange={onChange} />;
    case 'slider':
      return (
        <>
          <NumberField label="Min" value={definition.min} onChange={(text) => set('min', numberValue(text, 0))} />
          <NumberField label="Max" value={definition.max} onChange={(text) => set('max', numberValue(text, 0))} />
          <NumberField label="Step" value={definition.step} onChange={(text) => set('step', numberValue(text, 1))} />
          <NumberField label="Default" value={definition.default} onChange={(text) => set('default', numberValue(text, undefined))} />
        </>
      );
    case 'checkbox':
      return (
        <label className={styles.check}>
          <input type="checkbox" checked={definition.default === true} onChange={(event) => set('default', event.target.checked)} />
          Default checked
        </label>
      );
  }
}

/** The options are kept as the typed text (a row from outside is a new component); the list follows it. */
function SelectFields({ definition, onChange }: { readonly definition: Extract<VariableDefinition, { type: 'select' }>; onChange(definition: VariableDefinition): void }) {
  const [text, setText] = useState(definition.options.join(', '));
  return (
    <>
      <Field label="Options (comma separated)">
        <input
          className={styles.input}
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            onChange(withOptions(definition, event.target.value));
          }}
        />
      </Field>
      <Field label="Default">
        <select className={styles.input} value={definition.default ?? ''} onChange={(event) => onChange(withField(definition, 'default', event.target.value === '' ? undefined : event.target.value))}>
          <option value="">(no default)</option>
          {definition.options
            .filter((option) => option !== '')
            .map((option) => (
              <option key={option} value={option}>
                {option}
              </option>
            ))}
        </select>
      </Field>
    </>
  );
}

export function VariablesEditor({ variables, onChange }: VariablesEditorProps) {
  const [rows, setRows] = useState<VariableRow[]>(() => rowsFromMap(variables));

  // A map from outside (another recipe, or the saved one after a rename) that the rows do not
  // produce replaces them.
  useEffect(() => {
    if (JSON.stringify(mapFromRows(rows)) !== JSON.stringify(variables ?? {})) setRows(rowsFromMap(variables));
    // Only a new map from outside is compared; the rows' own changes reach the map through `change`.
  }, [variables]); // eslint-disable-line react-hooks/exhaustive-deps

  const change = (next: VariableRow[]) => {
    setRows(next);
    onChange(mapFromRows(next));
  };
  const update = (key: number, patch: Partial<VariableRow>) => change(rows.map((row) => (row.key === key ? { ...row, ...patch } : row)));

  return (
    <div className={styles.variables} role="group" aria-label="Variables">
      <div className={styles.paneHeader}>
        <span className={styles.paneTitle}>Variables</span>
        <button type="button" className={styles.smallButton} onClick={() => change(addRow(rows))}>
          + Add
        </button>
      </div>
      {rows.length === 0 && (
        <p className={styles.hint}>
          No variables. Add one to expose it as <code>{'{{variables.name}}'}</code> in the template.
        </p>
      )}
      {rows.map((row) => {
        const invalid = isInvalidName(rows, row);
        const { definition } = row;
        return (
          <div key={row.key} className={styles.variableRow} data-variable={row.name}>
            <div className={styles.variableHead}>
              <input
                className={`${styles.input} ${invalid ? styles.invalid : ''}`}
                aria-label="Variable name"
                aria-invalid={invalid}
                title={invalid ? 'Blank or duplicate name — only the last row with this name is saved' : undefined}
                value={row.name}
                onChange={(event) => update(row.key, { name: event.target.value })}
              />
              <select
                className={styles.input}
                aria-label="Variable type"
                value={definition.type}
                onChange={(event) => update(row.key, { definition: changeType(definition, event.target.value as VariableType) })}
              >
                {VARIABLE_TYPES.map((type) => (
                  <option key={type.value} value={type.value}>
                    {type.label}
                  </option>
                ))}
              </select>
              <button
                type="button"
                className={styles.iconButton}
                aria-label={`Remove variable ${row.name}`}
                title="Remove variable"
                onClick={() => change(rows.filter((other) => other.key !== row.key))}
              >
                ✕
              </button>
            </div>
            <div className={styles.variableFields}>
              <TypeFields definition={definition} onChange={(next) => update(row.key, { definition: next })} />
              <Field label="Label (shown in the modal)">
                <input className={styles.input} value={definition.label ?? ''} onChange={(event) => update(row.key, { definition: withField(definition, 'label', textValue(event.target.value)) })} />
              </Field>
              <Field label="Description (help text)">
                <input
                  className={styles.input}
                  value={definition.description ?? ''}
                  onChange={(event) => update(row.key, { definition: withField(definition, 'description', textValue(event.target.value)) })}
                />
              </Field>
            </div>
          </div>
        );
      })}
    </div>
  );
}
