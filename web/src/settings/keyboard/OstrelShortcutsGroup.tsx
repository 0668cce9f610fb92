// The Keyboard section's "Ostrels" group: every recipe that can run, by name, with its shortcut.
// Changes go to the Ostrel UI settings (optimistic, put back when the back end refuses them).

import { useMemo, useState } from 'react';
import { useKeybindingsStore } from '../../stores/keybindingsStore';
import { formatShortcut } from '../../keybindings/api';
import { isBuiltin, isRunnable, selectShortcuts, useOstrels, useOstrelsUiStore, type OstrelItem } from '../../ostrels/api';
import { validateShortcut } from './shortcutCapture';
import { CaptureBox } from './CaptureBox';
import styles from '../Settings.module.css';

function OstrelRow({ recipe, mac }: { readonly recipe: OstrelItem; readonly mac: boolean }) {
  const overrides = useKeybindingsStore((state) => state.overrides);
  const shortcuts = useOstrelsUiStore(selectShortcuts);
  const [capturing, setCapturing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const shortcut = shortcuts[recipe.id];
  const update = (keys: string | null) => void useOstrelsUiStore.getState().updateShortcut(recipe.id, keys);

  const stop = () => {
    setCapturing(false);
    setError(null);
  };

  const take = (text: string) => {
    const refusal = validateShortcut(text, { ostrelId: recipe.id }, { overrides, ostrelShortcuts: shortcuts, mac });
    if (refusal !== null) {
      setError(refusal);
      return;
    }
    update(text);
    stop();
  };

  return (
    <div>
      <div className={styles.row} data-ostrel={recipe.id}>
        <span className={styles.rowLabel}>
          {recipe.name} <span className={styles.tag}>{isBuiltin(recipe) ? 'Built-in' : 'Custom'}</span>
        </span>
        {capturing ? (
          <CaptureBox
            onShortcut={take}
            onCancel={stop}
            onClear={() => {
              update(null);
              stop();
            }}
          />
        ) : (
          <>
            {shortcut !== undefined ? <kbd className={styles.keycap}>{formatShortcut(shortcut, mac)}</kbd> : <span className={styles.muted}>Not set</span>}
            <button type="button" className={styles.link} onClick={() => setCapturing(true)}>
              Edit
            </button>
            {shortcut !== undefined && (
              <button type="button" className={styles.link} onClick={() => update(null)}>
                Clear
              </button>
            )}
          </>
        )}
      </div>
      {error !== null && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

export function OstrelShortcutsGroup({ mac }: { readonly mac: boolean }) {
  const { ostrels } = useOstrels();
  const runnable = useMemo(() => ostrels.filter(isRunnable).sort((a, b) => a.name.localeCompare(b.name)), [ostrels]);
  return (
    <div className={styles.group}>
      <h2 className={styles.groupTitle}>Ostrels</h2>
      {runnable.length === 0 ? <p className={styles.muted}>No Ostrels available.</p> : runnable.map((recipe) => <OstrelRow key={recipe.id} recipe={recipe} mac={mac} />)}
    </div>
  );
}
