// The placeholders' values typed by hand: a field each, with its type, how often it appears, and
// an "empty" tag on a field left empty once the user was asked about empty ones.

import styles from './Placeholders.module.css';
import type { Placeholder } from './placeholdersStore';

export interface ValueFieldsProps {
  readonly placeholders: readonly Placeholder[];
  readonly values: Readonly<Record<string, string>>;
  readonly onChange: (name: string, value: string) => void;
  readonly markEmpty: boolean;
  readonly disabled: boolean;
}

export function ValueFields({ placeholders, values, onChange, markEmpty, disabled }: ValueFieldsProps) {
  return (
    <>
      {placeholders.map((placeholder, index) => {
        const count = placeholder.occurrences.length;
        const isDate = placeholder.placeholderType === 'date';
        const empty = markEmpty && (values[placeholder.name] ?? '').trim() === '';
        return (
          <label key={placeholder.name} className={styles.row}>
            <span className={styles.name}>
              {placeholder.name}
              {placeholder.placeholderType !== 'text' && <span className={styles.chip}>{placeholder.placeholderType}</span>}
              {empty && (
                <span className={styles.emptyTag} aria-label="Empty field">
                  empty
                </span>
              )}
            </span>
            <span className={styles.count} title={`Appears ${count} ${count === 1 ? 'time' : 'times'} in the document`}>
              × {count}
            </span>
            <input
              className={styles.input}
              type={isDate ? 'date' : 'text'}
              placeholder={placeholder.name}
              value={values[placeholder.name] ?? ''}
              disabled={disabled}
              autoFocus={index === 0}
              onChange={(event) => onChange(placeholder.name, event.target.value)}
            />
          </label>
        );
      })}
    </>
  );
}
