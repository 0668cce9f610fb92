// The document's AI memory: its type, language, tone and focus and its constraints, each edited in
// place or removed, a constraint added, and "Analyze", which has the local model write the memory
// and reads the details again.

import { useState } from 'react';
import { documentDetails } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { CONSTRAINT_MAX_LENGTH } from '../propertyRules';
import { metadataChanged, type DocumentMemory } from './documentDetails';
import { EditableValue } from './EditableValue';
import styles from '../TopBar.module.css';

const MEMORY_FIELDS: readonly { readonly key: keyof DocumentMemory; readonly label: string }[] = [
  { key: 'documentType', label: 'Type' },
  { key: 'language', label: 'Language' },
  { key: 'tone', label: 'Tone' },
  { key: 'focus', label: 'Focus' },
];

export interface MemorySectionProps {
  readonly path: string;
  readonly memory: DocumentMemory;
  readonly onField: (key: keyof DocumentMemory, value: string) => void;
  readonly onConstraints: (constraints: string[]) => void;
  /** Reads the details again, once an analysis wrote the memory. */
  readonly reload: () => Promise<void>;
}

export function MemorySection({ path, memory, onField, onConstraints, reload }: MemorySectionProps) {
  const [analyzing, setAnalyzing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [newConstraint, setNewConstraint] = useState<string | null>(null);
  const constraints = memory.constraints ?? [];
  const hasMemory = MEMORY_FIELDS.some((field) => typeof memory[field.key] === 'string' && memory[field.key] !== '') || constraints.length > 0;

  const analyze = () => {
    setAnalyzing(true);
    setError(null);
    documentDetails
      .bootstrapMemory({ path, provider: 'Local' })
      .then(async () => {
        await reload();
        metadataChanged();
      })
      .catch((failure: unknown) => {
        console.warn('Memory bootstrap failed:', failure);
        setError(errorText(failure));
      })
      .finally(() => setAnalyzing(false));
  };

  return (
    <div className={styles.panelSection}>
      <div className={styles.propertyRow}>
        <h3 className={styles.sectionHeader}>AI Memory</h3>
        <button type="button" className={styles.linkButton} title="Analyze document" disabled={analyzing} onClick={analyze}>
          {analyzing ? 'Analyzing...' : 'Analyze'}
        </button>
      </div>
      {error !== null && <p className={styles.fieldError}>{error}</p>}
      {!hasMemory && !analyzing && error === null && <p className={styles.note}>No memories about this document yet.</p>}
      {MEMORY_FIELDS.map((field) => {
        const value = memory[field.key];
        if (typeof value !== 'string' || value === '') return null;
        return (
          <div key={field.key} className={styles.propertyRow}>
            <span className={styles.propertyKey}>{field.label}</span>
            <EditableValue value={value} onCommit={(text) => onField(field.key, text.trim())} />
            <button type="button" className={styles.chipRemove} title="Remove" aria-label="Remove" onClick={() => onField(field.key, '')}>
              ×
            </button>
          </div>
        );
      })}
      {constraints.map((constraint, index) => (
        <div key={`${index}:${constraint}`} className={styles.propertyRow}>
          <EditableValue
            value={constraint}
            maxLength={CONSTRAINT_MAX_LENGTH}
            onCommit={(text) => {
              const trimmed = text.trim();
              if (trimmed === constraint) return;
              onConstraints(trimmed === '' ? constraints.filter((_, at) => at !== index) : constraints.map((item, at) => (at === index ? trimmed : item)));
            }}
          />
          <button type="button" className={styles.chipRemove} title="Remove" aria-label="Remove" onClick={() => onConstraints(constraints.filter((_, at) => at !== index))}>
            ×
          </button>
        </div>
      ))}
      {newConstraint === null ? (
        <button type="button" className={styles.chipRemove} title="Add" aria-label="Add" onClick={() => setNewConstraint('')}>
          +
        </button>
      ) : (
        <input
          className={styles.inlineField}
          autoFocus
          placeholder="New constraint..."
          maxLength={CONSTRAINT_MAX_LENGTH}
          value={newConstraint}
          onChange={(event) => setNewConstraint(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') event.currentTarget.blur();
            if (event.key === 'Escape') {
              event.stopPropagation();
              setNewConstraint(null);
            }
          }}
          onBlur={() => {
            const text = (newConstraint ?? '').trim();
            setNewConstraint(null);
            if (text !== '') onConstraints([...constraints, text]);
          }}
        />
      )}
    </div>
  );
}
