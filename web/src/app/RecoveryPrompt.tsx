// The prompt shown when the settings file could not be read: restore the roots from the kept backup,
// or go on with the defaults. It cannot be dismissed by a click outside or by Escape: both answers
// change what the user keeps, so one of them must be chosen.

import { useRef, useState } from 'react';
import { toast } from 'sonner';
import { ConfirmDialog } from '../dialogs/api';
import { errorText } from '../ipc/answer';
import { system } from '../ipc/api';
import type { ConfigRecoveryState, ConfigRestoreResult } from '../ipc/types';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import styles from './App.module.css';

function recoverableText(count: number): string {
  if (count > 0) return `${count} workspace folder${count === 1 ? '' : 's'} can be recovered from it.`;
  return 'No workspace folders could be read from it.';
}

/** The toasts after a restore. */
export function restoreMessages(result: ConfigRestoreResult | null): { success: string; warnings: string[] } {
  const restored = Array.isArray(result?.roots) ? result.roots.length : 0;
  const success = restored === 1 ? 'Restored 1 workspace folder from backup' : `Restored ${restored} workspace folders from backup`;
  const warnings: string[] = [];
  const dropped = result?.dropped_roots ?? [];
  if (dropped.length > 0) {
    warnings.push(`${dropped.length === 1 ? 'One folder' : `${dropped.length} folders`} could not be restored (missing or unmounted): ${dropped.join(', ')}`);
  }
  const keys = result?.dropped_keys ?? [];
  if (keys.length > 0) warnings.push(`Some settings could not be recovered: ${keys.join(', ')}`);
  if (typeof result?.warning === 'string' && result.warning !== '') warnings.push(result.warning);
  return { success, warnings };
}

export function RecoveryPrompt({ state, onRestored }: { readonly state: ConfigRecoveryState; readonly onRestored?: () => void }) {
  const [restoring, setRestoring] = useState(false);
  const running = useRef(false);

  const restore = async () => {
    if (running.current) return;
    running.current = true;
    setRestoring(true);
    try {
      const result = await system.restoreConfigBackup();
      const store = useWorkspaceRootsStore.getState();
      store.clearRecovery();
      await store.refreshRoots().catch(() => undefined);
      // The restored roots replace the Explorer's trees.
      window.dispatchEvent(new CustomEvent('ostrel:workspace-changed', { detail: {} }));
      window.dispatchEvent(new CustomEvent('editor-settings-changed'));
      const { success, warnings } = restoreMessages(result);
      toast.success(success);
      warnings.forEach((warning) => toast.warning(warning));
      onRestored?.();
    } catch (error) {
      toast.error(`Restore failed: ${errorText(error)}`);
    } finally {
      running.current = false;
      setRestoring(false);
    }
  };

  const continueWithDefaults = () => {
    useWorkspaceRootsStore.getState().clearRecovery();
    system.dismissConfigRecovery().catch((error: unknown) => console.warn('[App] dismiss config recovery failed:', error));
  };

  return (
    <ConfirmDialog
      title="Settings file could not be read"
      message={
        <>
          Your settings file was damaged, so Ostrel started with defaults and your workspace folders are not listed. The original was kept at{' '}
          <code>{state.backup_path}</code>. {recoverableText(state.salvageable_roots)}
          {typeof state.error === 'string' && state.error !== '' && <div className={styles.dimmed}>{state.error}</div>}
        </>
      }
      confirmLabel={restoring ? 'Restoring…' : 'Restore from backup'}
      cancelLabel="Continue with defaults"
      busy={restoring}
      dismissOnBackdrop={false}
      dismissOnEscape={false}
      onConfirm={() => void restore()}
      onCancel={continueWithDefaults}
    />
  );
}
