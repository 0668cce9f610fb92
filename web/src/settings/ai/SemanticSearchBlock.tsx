// The semantic search block: the indexing switch, the index figures, the embedding model list with
// its switch, and the download offer when no embedding model is installed.

import { useRef, useState } from 'react';
import { confirm } from '../../stores/dialogStore';
import { errorText } from '../../ipc/answer';
import { indexing } from '../../ipc/api';
import { hasInstalledRole } from '../../stores/modelsRecords';
import { useModelsStore } from '../../stores/modelsStore';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { embeddingModelLabel, indexFiguresLine, offeredEmbeddingModels } from './aiSectionRules';
import { EmbeddingOffer, MODEL_HINT_ID } from './EmbeddingOffer';
import { useIndexingFigures, useIndexingFiguresReload } from '../../stores/indexingStatsStore';
import styles from '../Settings.module.css';
import local from './AiSection.module.css';
import { nullable, readAnswer, shaped } from '../../ipc/answerReader';

export const SWITCH_MESSAGE_MS = 5000;

/** Switches indexing through the settings store, then reloads the figures; a failure is the answer. */
export async function switchIndexing(enabled: boolean): Promise<string | null> {
  useModelsStore.getState().setPendingSemanticEnable(false);
  try {
    await useAiSettingsStore.getState().setIndexingEnabled(enabled);
    return null;
  } catch (error) {
    return errorText(error);
  } finally {
    await useIndexingFigures.getState().load();
  }
}

export function SemanticSearchBlock() {
  const indexingOn = useAiSettingsStore((state) => state.indexingEnabled) === true;
  const storage = useModelsStore((state) => state.storage);
  const catalogue = useModelsStore((state) => state.catalogue);
  const label = (name: string) => embeddingModelLabel(name, storage?.items ?? [], catalogue);
  const figures = useIndexingFigures();
  const [switching, setSwitching] = useState(false);
  const [switchError, setSwitchError] = useState<string | null>(null);
  const [modelSwitch, setModelSwitch] = useState<{ busy: boolean; message: string | null; failed: boolean }>({ busy: false, message: null, failed: false });
  const asking = useRef(false);
  useIndexingFiguresReload(indexingOn);

  const embeddingInstalled = hasInstalledRole(storage, 'embedding');
  const needsModel = storage !== null && !embeddingInstalled;

  const toggle = async (enabled: boolean) => {
    setSwitching(true);
    setSwitchError(null);
    setSwitchError(await switchIndexing(enabled));
    setSwitching(false);
  };

  const chooseModel = async (name: string) => {
    const from = figures.defaultModelName;
    if (name === from || asking.current) return;
    asking.current = true;
    const confirmed = await confirm({
      title: 'Switch embedding model?',
      message: (
        <>
          <p>
            Switch from <strong>{from === null ? '' : label(from)}</strong> to <strong>{label(name)}</strong>?
          </p>
          <p>All existing embeddings will be removed and regenerated with the new model. Keyword search continues working during re-indexing.</p>
        </>
      ),
      confirmLabel: 'Switch',
      destructive: true,
    });
    asking.current = false;
    if (!confirmed) return;
    setModelSwitch({ busy: true, message: null, failed: false });
    try {
      const answer = readAnswer('switch_embedding_model', await indexing.switchEmbeddingModel(name), nullable(shaped<{ newModel?: unknown; documentsScheduled?: unknown }>()));
      const newModel = typeof answer?.newModel === 'string' ? answer.newModel : name;
      const scheduled = typeof answer?.documentsScheduled === 'number' ? answer.documentsScheduled : 0;
      setModelSwitch({ busy: false, message: `Switched to ${label(newModel)}. Re-indexing ${scheduled} documents...`, failed: false });
      setTimeout(() => setModelSwitch((current) => (current.failed ? current : { ...current, message: null })), SWITCH_MESSAGE_MS);
    } catch (error) {
      setModelSwitch({ busy: false, message: errorText(error), failed: true });
    }
    await useIndexingFigures.getState().load();
  };

  const installedIds = storage?.items.filter((item) => item.role === 'embedding').map((item) => item.id) ?? [];
  const offered = offeredEmbeddingModels(figures.knownModels, installedIds, figures.defaultModelName);
  const boxDisabled = switching || (!indexingOn && needsModel);

  return (
    <div className={styles.group} data-testid="semantic-search-block">
      <h2 className={local.sectionHeading}>Semantic Search</h2>
      <p className={styles.hint}>AI embeddings for meaning-based search across your documents. Always runs locally, in both Local and Cloud mode.</p>
      <label className={styles.check}>
        <input
          type="checkbox"
          checked={indexingOn}
          disabled={boxDisabled}
          aria-describedby={!indexingOn && needsModel ? MODEL_HINT_ID : undefined}
          onChange={(event) => void toggle(event.target.checked)}
        />
        {switching ? 'Checking...' : 'Enable semantic indexing'}
      </label>
      {switchError !== null && <p className={local.errorText}>{switchError}</p>}

      {indexingOn ? (
        <>
          <p className={styles.hint} data-testid="index-figures">
            {indexFiguresLine(figures.embeddedDocuments, figures.embeddedChunks, figures.modelDimensions)}
          </p>
          {needsModel ? (
            <EmbeddingOffer indexingOn onInstalled={async () => setSwitchError(await switchIndexing(true))} />
          ) : (
            offered.length > 0 && (
              <>
                <label className={styles.label} htmlFor="ai-embedding-model">
                  Embedding Model
                </label>
                <select
                  id="ai-embedding-model"
                  className={styles.select}
                  value={figures.defaultModelName ?? ''}
                  disabled={modelSwitch.busy}
                  onChange={(event) => void chooseModel(event.target.value)}
                >
                  {offered.map((model) => (
                    <option key={model.name} value={model.name}>
                      {label(model.name)} ({model.dimensions}d)
                    </option>
                  ))}
                </select>
                <p className={styles.hint}>Changing model re-indexes all documents. Keyword search works during re-indexing.</p>
                {modelSwitch.busy && <p className={styles.hint}>Switching...</p>}
                {modelSwitch.message !== null && <p className={modelSwitch.failed ? local.errorText : local.successText}>{modelSwitch.message}</p>}
              </>
            )
          )}
        </>
      ) : needsModel ? (
        <EmbeddingOffer indexingOn={false} onInstalled={async () => setSwitchError(await switchIndexing(true))} />
      ) : (
        <p className={styles.hint}>Text search is always available. Enable for AI-powered semantic search.</p>
      )}
    </div>
  );
}
