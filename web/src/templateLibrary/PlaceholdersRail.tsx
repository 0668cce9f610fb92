// The side rail of a document template: the placeholders its text holds (asked of the back end 300 ms
// after the last change, at once the first time; only the newest answer is shown), with buttons
// that insert them at the cursor in the user's own templates.

import { useEffect, useRef, useState } from 'react';
import { placeholders } from '../ipc/api';
import { placeholderToken, railDetail, readRailPlaceholders, type RailPlaceholder } from './libraryRules';
import styles from './TemplateLibrary.module.css';

const EXTRACT_DELAY_MS = 300;

export function PlaceholdersRail({ body, editable, onInsert }: { readonly body: string; readonly editable: boolean; onInsert(token: string): void }) {
  const [found, setFound] = useState<RailPlaceholder[]>([]);
  const first = useRef(true);
  const token = useRef(0);

  useEffect(() => {
    const request = ++token.current;
    const extract = () => {
      placeholders.extract(body).then(
        (answer) => request === token.current && setFound(readRailPlaceholders(answer)),
        (error: unknown) => {
          console.warn('[templates] placeholders.extract failed:', error);
          if (request === token.current) setFound([]);
        },
      );
    };
    if (first.current) {
      first.current = false;
      extract();
      return undefined;
    }
    const timer = window.setTimeout(extract, EXTRACT_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [body]);

  return (
    <aside className={styles.rail} aria-label="Placeholders">
      <h3 className={styles.groupTitle}>Placeholders</h3>
      {found.length === 0 ? (
        <p className={styles.hint}>None yet.</p>
      ) : (
        <ul className={styles.railList}>
          {found.map((placeholder) => {
            const detail = railDetail(placeholder);
            return (
              <li key={placeholder.name}>
                {editable ? (
                  <button type="button" className={styles.token} title="Insert at the cursor" onClick={() => onInsert(placeholderToken(placeholder.name, placeholder.type))}>
                    {placeholder.name}
                  </button>
                ) : (
                  <code className={styles.token}>{placeholder.name}</code>
                )}
                {detail !== '' && <span className={styles.hint}> · {detail}</span>}
              </li>
            );
          })}
        </ul>
      )}
      {editable && (
        <div className={styles.railInserts}>
          <button type="button" className={styles.smallButton} onClick={() => onInsert('{{NAME}}')}>
            {'{{NAME}}'}
          </button>
          <button type="button" className={styles.smallButton} onClick={() => onInsert('{{DATE:date}}')}>
            {'{{DATE:date}}'}
          </button>
        </div>
      )}
      <p className={styles.hint}>
        A placeholder is a name that starts with an UPPERCASE letter, then UPPERCASE letters, digits or underscores, in {'{{ }}'} or [ ]. Add :date for a date picker.
      </p>
    </aside>
  );
}
