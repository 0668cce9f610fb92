// The file's details, folded away until asked for: created, modified, its words, its source and id.

import { useState } from 'react';
import { formatDetailDate, formatWordCount } from '../propertyRules';
import type { DocumentDetails } from './documentDetails';
import styles from '../TopBar.module.css';

export function FileDetails({ details }: { readonly details: DocumentDetails }) {
  const [shown, setShown] = useState(false);
  return (
    <div className={styles.panelSection}>
      <button type="button" className={styles.linkButton} onClick={() => setShown(!shown)}>
        File details {shown ? '▾' : '▸'}
      </button>
      {shown && (
        <dl className={styles.details}>
          <dt>Created</dt>
          <dd>{formatDetailDate(details.created)}</dd>
          <dt>Modified</dt>
          <dd>{formatDetailDate(details.modified)}</dd>
          <dt>Words</dt>
          <dd>{formatWordCount(details.wordCount)}</dd>
          {details.source !== undefined && details.source !== null && (
            <>
              <dt>Source</dt>
              <dd>{details.source}</dd>
            </>
          )}
          <dt>ID</dt>
          <dd>{details.id ?? ''}</dd>
        </dl>
      )}
    </div>
  );
}
