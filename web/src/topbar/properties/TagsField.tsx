// The tags as chips, each with its remove button, and the field that adds one (Enter or leaving
// it; Backspace in the empty field removes the last).

import { useState, type KeyboardEvent } from 'react';
import { addTag } from '../propertyRules';
import styles from '../TopBar.module.css';

export function TagsField({ tags, onChange }: { readonly tags: readonly string[]; readonly onChange: (tags: string[]) => void }) {
  const [input, setInput] = useState('');
  return (
    <div className={`${styles.panelSection} ${styles.tags}`}>
      {tags.map((tag) => (
        <span key={tag} className={styles.chip}>
          {tag}
          <button type="button" className={styles.chipRemove} title={`Remove tag "${tag}"`} aria-label={`Remove tag "${tag}"`} onClick={() => onChange(tags.filter((item) => item !== tag))}>
            ×
          </button>
        </span>
      ))}
      <input
        className={styles.tagInput}
        aria-label="Add tag"
        placeholder="+"
        value={input}
        onChange={(event) => setInput(event.target.value)}
        onKeyDown={(event: KeyboardEvent<HTMLInputElement>) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            const next = addTag(tags, input);
            setInput('');
            if (next !== null) onChange(next);
          } else if (event.key === 'Backspace' && input === '' && tags.length > 0) {
            onChange(tags.slice(0, -1));
          }
        }}
        onBlur={() => {
          const next = addTag(tags, input);
          setInput('');
          if (next !== null) onChange(next);
        }}
      />
    </div>
  );
}
