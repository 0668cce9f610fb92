// The dialog that asks for a recipe's variables before it runs: one field per variable by its
// type, the line that refuses a run too large to split, and Run enabled once every required value
// is there. The Playbook Check panel reuses it with content and a primary action of its own.

import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Modal } from '../../components/Modal';
import type { OstrelItem, VariableDefinition } from '../catalogue';
import type { ExecutionEstimate } from '../run/executionRequest';
import { initialValues, refusalLine, requiredFilled, type VariableValue, type VariableValues } from './preRunRules';
import styles from './PreRun.module.css';
import buttons from '../../dialogs/Dialog.module.css';

export interface PreRunPrimaryAction {
  readonly label: string;
  readonly onRun: (values: VariableValues) => void;
}

export interface PreRunDialogProps {
  readonly recipe: OstrelItem;
  readonly variables: Readonly<Record<string, VariableDefinition>>;
  readonly qualifiedLabels?: Readonly<Record<string, string>>;
  readonly estimate?: ExecutionEstimate | null;
  readonly notice?: ReactNode;
  readonly extraContent?: ReactNode;
  readonly primaryAction?: PreRunPrimaryAction;
  readonly runBlocked?: boolean;
  readonly initialValues?: Readonly<Record<string, unknown>>;
  readonly onSubmit: (values: VariableValues) => void;
  readonly onCancel: () => void;
}

function Field(props: { readonly name: string; readonly definition: VariableDefinition; readonly value: VariableValue; readonly onChange: (value: VariableValue) => void }) {
  const { name, definition, value, onChange } = props;
  const id = `prerun-${name}`;
  switch (definition.type) {
    case 'text':
      return <input id={id} type="text" className={styles.input} placeholder={definition.placeholder} value={String(value)} onChange={(event) => onChange(event.target.value)} />;
    case 'select':
      return (
        <select id={id} className={styles.input} value={String(value)} onChange={(event) => onChange(event.target.value)}>
          <option value="" disabled>
            Select...
          </option>
          {definition.options.map((option) => (
            <option key={option} value={option}>
              {option}
            </option>
          ))}
        </select>
      );
    case 'slider':
      return (
        <span className={styles.slider}>
          <input id={id} type="range" min={definition.min} max={definition.max} step={definition.step ?? 1} value={Number(value)} onChange={(event) => onChange(Number(event.target.value))} />
          <output htmlFor={id}>{String(value)}</output>
        </span>
      );
    case 'checkbox':
      return (
        <label className={styles.checkbox}>
          <input id={id} type="checkbox" checked={value === true} onChange={(event) => onChange(event.target.checked)} />
          Enabled
        </label>
      );
  }
}

export function PreRunDialog(props: PreRunDialogProps) {
  const { recipe, variables, qualifiedLabels = {} } = props;
  const [values, setValues] = useState<VariableValues>(() => initialValues(variables, props.initialValues));
  const form = useRef<HTMLFormElement>(null);
  const shownRecipe = useRef(recipe.id);
  if (shownRecipe.current !== recipe.id) {
    shownRecipe.current = recipe.id;
    setValues(initialValues(variables, props.initialValues));
  }

  useEffect(() => {
    form.current?.querySelector<HTMLElement>('input, select, textarea')?.focus();
  }, [recipe.id]);

  const refusal = refusalLine(props.estimate, recipe.output.type === 'playbook_verdicts');
  const canRun = refusal === null && props.runBlocked !== true && requiredFilled(variables, values);
  const run = () => {
    if (!canRun) return;
    if (props.primaryAction !== undefined) props.primaryAction.onRun(values);
    else props.onSubmit(values);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== 'Enter' || event.shiftKey || event.nativeEvent.isComposing) return;
    const target = event.target as HTMLElement;
    if (target.tagName === 'BUTTON' || target.tagName === 'TEXTAREA') return;
    event.preventDefault();
    run();
  };

  return (
    <Modal isOpen onClose={props.onCancel} title={recipe.name}>
      <form
        ref={form}
        className={styles.form}
        onKeyDown={onKeyDown}
        onSubmit={(event) => {
          event.preventDefault();
          run();
        }}
      >
        {recipe.description !== undefined && recipe.description !== '' && <p className={styles.description}>{recipe.description}</p>}
        {props.notice}
        {Object.entries(variables).map(([name, definition]) => (
          <div key={name} className={styles.field}>
            <label htmlFor={`prerun-${name}`} className={styles.label}>
              {qualifiedLabels[name] ?? definition.label ?? name}
            </label>
            <Field name={name} definition={definition} value={values[name] ?? ''} onChange={(value) => setValues((current) => ({ ...current, [name]: value }))} />
            {definition.description !== undefined && <p className={styles.hint}>{definition.description}</p>}
          </div>
        ))}
        {props.extraContent}
        {refusal !== null && (
          <p className={styles.refusal} role="alert">
            {refusal}
          </p>
        )}
        <div className={styles.buttons}>
          <button type="button" className={buttons.secondary} onClick={props.onCancel}>
            Cancel
          </button>
          <button type="submit" className={buttons.primary} disabled={!canRun}>
            {props.primaryAction?.label ?? 'Run'}
          </button>
        </div>
      </form>
    </Modal>
  );
}
