// The Keyboard section: the window commands by category with their shortcuts, a capture box to
// change one, the reset to the defaults, and the Ostrels' own shortcuts.

import { useState } from 'react';
import { COMMAND_REGISTRY, effectiveBinding, type RegistryCommand } from '../../stores/commandRegistry';
import { formatShortcut } from '../../keybindings/api';
import { useKeybindingsStore } from '../../stores/keybindingsStore';
import { isMacPlatform } from '../../files/platform';
import { normalizeShortcut, validateShortcut } from './shortcutCapture';
import { CaptureBox } from './CaptureBox';
import { OstrelShortcutsGroup } from './OstrelShortcutsGroup';
import { selectShortcuts, useOstrelsUiStore } from '../../ostrels/api';
import styles from '../Settings.module.css';

const CATEGORIES: readonly RegistryCommand['category'][] = ['File', 'Tabs', 'View', 'Document'];

function CommandRow({ command, mac }: { readonly command: RegistryCommand; readonly mac: boolean }) {
  const overrides = useKeybindingsStore((state) => state.overrides);
  const ostrelShortcuts = useOstrelsUiStore(selectShortcuts);
  const [capturing, setCapturing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const binding = effectiveBinding(command.id, overrides);
  const changed = Object.prototype.hasOwnProperty.call(overrides, command.id);

  const stop = () => {
    setCapturing(false);
    setError(null);
  };

  const take = (text: string) => {
    const refusal = validateShortcut(text, { commandId: command.id }, { overrides, ostrelShortcuts, mac });
    if (refusal !== null) {
      setError(refusal);
      return;
    }
    const store = useKeybindingsStore.getState();
    if (command.defaultKeybinding !== null && normalizeShortcut(command.defaultKeybinding) === normalizeShortcut(text)) store.resetBinding(command.id);
    else store.setBinding(command.id, text);
    stop();
  };

  return (
    <div>
      <div className={styles.row} data-command={command.id}>
        <span className={styles.rowLabel}>{command.label}</span>
        {capturing ? (
          <CaptureBox
            onShortcut={take}
            onCancel={stop}
            onClear={() => {
              useKeybindingsStore.getState().unbind(command.id);
              stop();
            }}
          />
        ) : (
          <>
            {binding !== null ? <kbd className={styles.keycap}>{formatShortcut(binding, mac)}</kbd> : <span className={styles.muted}>Not set</span>}
            <button type="button" className={styles.link} onClick={() => setCapturing(true)}>
              Edit
            </button>
            {changed && (
              <button type="button" className={styles.link} onClick={() => useKeybindingsStore.getState().resetBinding(command.id)}>
                Reset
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

export function KeyboardSection() {
  const overrides = useKeybindingsStore((state) => state.overrides);
  const mac = isMacPlatform();
  const differs = COMMAND_REGISTRY.some((command) => effectiveBinding(command.id, overrides) !== command.defaultKeybinding);

  return (
    <div>
      <div className={styles.headerRow}>
        <p className={styles.hint}>
          Remap global commands. A shortcut needs <kbd className={styles.keycap}>{mac ? '⌘' : 'Ctrl'}</kbd> or a function key (F1–F12) so it can't fire while you type, and can't collide with another command or a reserved system shortcut.
        </p>
        <button type="button" className={styles.button} disabled={!differs} onClick={() => useKeybindingsStore.getState().resetAll()}>
          Reset to defaults
        </button>
      </div>
      {CATEGORIES.map((category) => {
        const commands = COMMAND_REGISTRY.filter((command) => command.category === category);
        if (commands.length === 0) return null;
        return (
          <div key={category} className={styles.group}>
            <h2 className={styles.groupTitle}>{category}</h2>
            {commands.map((command) => (
              <CommandRow key={command.id} command={command} mac={mac} />
            ))}
          </div>
        );
      })}
      <OstrelShortcutsGroup mac={mac} />
    </div>
  );
}
