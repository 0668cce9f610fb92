// The download offer of the default embedding model: its hint, then the download with live
// progress and cancel, or the ways to pick another model in the Models section. A finished download
// switches semantic search on once an embedding model is on disk.

import { useEffect, useState } from 'react';
import { ProgressBar } from '../../components/ProgressBar';
import { downloadKey, hasInstalledRole, isDownloadRunning } from '../../stores/modelsRecords';
import { useDownloadProgressSync, useModelsStore } from '../../stores/modelsStore';
import { formatModelSize, progressLabel } from '../../models/api';
import { openSettings } from '../../stores/openSettings';
import { embeddingOffer } from './aiSectionRules';
import { useIndexingFigures } from '../../stores/indexingStatsStore';
import styles from '../Settings.module.css';
import local from './AiSection.module.css';

export const MODEL_HINT_ID = 'semantic-search-model-hint';

export interface EmbeddingOfferProps {
  /** Indexing is on: the hint says the model is missing. */
  readonly indexingOn: boolean;
  /** Switches indexing on after a verified download. */
  onInstalled(): Promise<void>;
}

export function EmbeddingOffer({ indexingOn, onInstalled }: EmbeddingOfferProps) {
  useDownloadProgressSync();
  const catalogue = useModelsStore((state) => state.catalogue);
  const progress = useModelsStore((state) => state.progress);
  const defaultModelName = useIndexingFigures((state) => state.defaultModelName);
  const [offerError, setOfferError] = useState<string | null>(null);

  useEffect(() => {
    if (useModelsStore.getState().catalogue.length === 0) void useModelsStore.getState().loadCatalogue();
  }, []);

  const offer = embeddingOffer(catalogue, defaultModelName);
  const pickAnother = () => {
    useModelsStore.getState().setPendingSemanticEnable(true);
    openSettings('models');
  };

  const download = async () => {
    if (offer === null) return;
    setOfferError(null);
    const key = downloadKey(offer.model.id, offer.quant.quant);
    const outcome = await useModelsStore.getState().download(offer.model.id, offer.quant.quant);
    // A cancelled download leaves no message: its partial file waits for the next download.
    if (outcome === 'cancelled') return;
    if (outcome === 'failed') {
      setOfferError(useModelsStore.getState().progress[key]?.error ?? 'Download failed.');
      return;
    }
    if (!hasInstalledRole(useModelsStore.getState().storage, 'embedding')) await useModelsStore.getState().loadStorage();
    if (hasInstalledRole(useModelsStore.getState().storage, 'embedding')) await onInstalled();
    else setOfferError('The model downloaded, but Ostrel could not verify it on disk. Retry, or leave and reopen this section.');
  };

  const hint = indexingOn
    ? 'Semantic search is on, but its embedding model is missing from this computer - download it to resume indexing. Text search keeps working meanwhile.'
    : 'Semantic search needs an embedding model — a one-time download that runs fully locally. Text search is always available.';
  const entry = offer === null ? undefined : progress[downloadKey(offer.model.id, offer.quant.quant)];
  const showProgress = offerError === null && entry !== undefined && (isDownloadRunning(entry) || entry.status === 'done');

  return (
    <div className={styles.group} data-testid="embedding-offer">
      <p id={MODEL_HINT_ID} className={styles.hint}>
        {hint}
      </p>
      {offer === null ? (
        <button type="button" className={local.linkButton} onClick={pickAnother}>
          Open Models to download one
        </button>
      ) : showProgress && entry !== undefined ? (
        <div className={local.progressRow}>
          <span>{progressLabel(entry)}</span>
          <ProgressBar value={entry.total > 0 ? entry.downloaded / entry.total : null} aria-label={`Downloading ${offer.model.display_name}`} />
          {entry.status !== 'done' && (
            <button type="button" className={local.linkButton} title="Cancel download (keeps the partial file for resume)" onClick={() => void useModelsStore.getState().cancel(offer.model.id, offer.quant.quant)}>
              Cancel
            </button>
          )}
        </div>
      ) : (
        <div className={local.statusLine}>
          <button type="button" className={styles.button} onClick={() => void download()}>
            Download {offer.model.display_name} · {formatModelSize(offer.quant.size_bytes)}
          </button>
          <button type="button" className={local.linkButton} onClick={pickAnother}>
            or pick a different model
          </button>
        </div>
      )}
      {offerError !== null && <p className={local.errorText}>{offerError}</p>}
    </div>
  );
}
