// The document's own properties: each value edited in place or removed, and a new key and value
// added (refused, with the reason, while the key is not one a property may have).

import { useState } from 'react';
import { formatPropertyValue, parsePropertyValue, propertyKeyError, type DocumentProperty } from '../propertyRules';
import { EditableValue } from './EditableValue';
import styles from '../TopBar.module.css';

export function CustomProperties({ properties, onChange }: { readonly properties: readonly DocumentProperty[]; readonly onChange: (properties: DocumentProperty[]) => void }) {
  const [adding, setAdding] = useState<{ key: string; value: string } | null>(null);
  const keyError = adding === null ? null : propertyKeyError(adding.key, properties);
  const add = (added: { key: string; value: string }) => {
    onChange([...properties, { key: added.key.trim(), value: parsePropertyValue(added.value) }]);
    setAdding(null);
  };
  return (
    <div className={styles.panelSection}>
      {properties.map((property) => (
        <div key={property.key} className={styles.propertyRow}>
          <span className={styles.propertyKey}>{property.key}</span>
          <EditableValue
            value={formatPropertyValue(property.value) === '(empty)' ? '' : formatPropertyValue(property.value)}
            onCommit={(text) => onChange(properties.map((item) => (item.key === property.key ? { key: item.key, value: parsePropertyValue(text) } : item)))}
          />
          <button type="button" className={styles.chipRemove} title={`Remove ${property.key}`} aria-label={`Remove ${property.key}`} onClick={() => onChange(properties.filter((item) => item.key !== property.key))}>
            ×
          </button>
        </div>
      ))}
      {adding === null ? (
        <button type="button" className={styles.linkButton} onClick={() => setAdding({ key: '', value: '' })}>
          + Add property
        </button>
      ) : (
        <div className={styles.propertyRow}>
          <input className={styles.inlineField} autoFocus placeholder="key" value={adding.key} onChange={(event) => setAdding({ ...adding, key: event.target.value })} onKeyDown={(event) => event.key === 'Escape' && (event.stopPropagation(), setAdding(null))} />
          <input
            className={styles.inlineField}
            placeholder="value (comma-separated for lists)"
            value={adding.value}
            onChange={(event) => setAdding({ ...adding, value: event.target.value })}
            onKeyDown={(event) => {
              if (event.key === 'Escape') {
                event.stopPropagation();
                setAdding(null);
              } else if (event.key === 'Enter' && keyError === null) {
                add(adding);
              }
            }}
          />
          <button type="button" className={styles.chipRemove} disabled={keyError !== null} title={keyError ?? undefined} onClick={() => add(adding)}>
            ✓
          </button>
          <button type="button" className={styles.chipRemove} title="Cancel" aria-label="Cancel" onClick={() => setAdding(null)}>
            ×
          </button>
          {keyError !== null && adding.key.trim() !== '' && <p className={styles.fieldError}>{keyError}</p>}
        </div>
      )}
    </div>
  );
}
