// The local engine's panel: its status line, Retry while it is unhealthy, Unload while it runs or
// starts, the engine's last error, and the chat model list.

import { useState } from 'react';
import { errorText } from '../../ipc/answer';
import { ReportProblemLink } from '../../support/api';
import { localEngine } from '../../ipc/api';
import { useEngineStatusReader, useEngineStatusStore } from '../../statusBar/api';
import { openSettings } from '../../stores/openSettings';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { engineModelLine, engineTargetModel, HEALTH_LABELS } from './aiSectionRules';
import styles from '../Settings.module.css';
import local from './AiSection.module.css';

export function EnginePanel() {
  useEngineStatusReader();
  const status = useEngineStatusStore((state) => state.status);
  const chosen = useAiSettingsStore((state) => state.localChatModel);
  const [busy, setBusy] = useState<'retry' | 'unload' | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [choiceError, setChoiceError] = useState<string | null>(null);

  const target = engineTargetModel(status, chosen);
  const refresh = () => useEngineStatusStore.getState().refresh();

  const retry = async () => {
    if (target === null) return;
    setBusy('retry');
    setActionError(null);
    try {
      await localEngine.loadModel(target.id);
    } catch (error) {
      setActionError(errorText(error));
    } finally {
      setBusy(null);
      await refresh();
    }
  };
  const unload = async () => {
    setBusy('unload');
    setActionError(null);
    try {
      await localEngine.unloadModel();
    } catch (error) {
      setActionError(`Unload failed: ${errorText(error)}`);
    } finally {
      setBusy(null);
      await refresh();
    }
  };
  const choose = async (modelId: string) => {
    setChoiceError(null);
    try {
      await useAiSettingsStore.getState().setLocalChatModel(modelId);
    } catch (error) {
      setChoiceError(errorText(error));
    }
  };

  const modelLine = engineModelLine(status);
  return (
    <div className={styles.group} data-testid="engine-panel">
      <div className={local.statusLine}>
        <span className={local.dot} data-health={status.health} aria-hidden="true" />
        <span data-testid="engine-health">{HEALTH_LABELS[status.health]}</span>
        {modelLine !== null && <span className={styles.tag}>{modelLine}</span>}
        {status.health === 'unhealthy' && target !== null && (
          <button type="button" className={styles.button} disabled={busy !== null} onClick={() => void retry()}>
            {busy === 'retry' ? 'Retrying…' : 'Retry'}
          </button>
        )}
        {(status.health === 'ready' || status.health === 'starting') && (
          <button
            type="button"
            className={styles.button}
            disabled={busy !== null}
            title="Stop the local engine and free its memory now. The next question loads the model again."
            onClick={() => void unload()}
          >
            {busy === 'unload' ? 'Unloading…' : 'Unload'}
          </button>
        )}
      </div>
      {actionError !== null && <p className={local.errorText}>{actionError}</p>}
      {actionError === null && status.health === 'unhealthy' && status.last_error !== null && (
        <p className={local.errorText}>
          {status.last_error} <ReportProblemLink source="engine_error" message={status.last_error} />
        </p>
      )}

      <label className={styles.label} htmlFor="ai-chat-model">
        Chat Model
      </label>
      {status.models.length === 0 ? (
        <p className={styles.hint}>
          No chat models downloaded yet.{' '}
          <button type="button" className={local.linkButton} onClick={() => openSettings('models')}>
            Open the Models tab
          </button>{' '}
          to download one.
        </p>
      ) : (
        <>
          <select id="ai-chat-model" className={styles.select} value={chosen ?? ''} onChange={(event) => void choose(event.target.value)}>
            {chosen === null && <option value="">Select a model…</option>}
            {status.models.map((model) => (
              <option key={model.id} value={model.id}>
                {model.display_name}
              </option>
            ))}
          </select>
          {choiceError !== null && <p className={local.errorText}>{choiceError}</p>}
          <p className={styles.hint}>
            Model used for chat and document analysis.{' '}
            <button type="button" className={local.linkButton} onClick={() => openSettings('models')}>
              Manage models
            </button>
          </p>
        </>
      )}
    </div>
  );
}
