// The search box's "Download" of the embedding model: the download of the default embedding model
// starts at once, and Settings → Models opens on the Embedding filter, where its progress shows.

import { indexing } from '../ipc/api';
import { useHubStore } from '../models/api';
import { useModelsStore } from '../stores/modelsStore';
import { openSettings } from '../stores/openSettings';
import { embeddingOffer } from '../settings/api';
import { nullable, readAnswer, shaped } from '../ipc/answerReader';

async function defaultEmbeddingModelName(): Promise<string | null> {
  try {
    const model = readAnswer('get_default_embedding_model', await indexing.getDefaultEmbeddingModel(), nullable(shaped<{ name?: unknown }>()));
    return typeof model?.name === 'string' ? model.name : null;
  } catch {
    return null;
  }
}

export async function downloadEmbeddingModel(): Promise<void> {
  const hub = useHubStore.getState();
  if (hub.view === 'browse') hub.leaveBrowse();
  hub.setTypeFilter('embedding');
  openSettings('models');
  const models = useModelsStore.getState();
  if (models.catalogue.length === 0) await models.loadCatalogue();
  const catalogue = useModelsStore.getState().catalogue;
  // The index's default model, else the catalogue's first embedding model.
  const offer = embeddingOffer(catalogue, await defaultEmbeddingModelName()) ?? embeddingOffer(catalogue, catalogue.find((entry) => entry.role === 'embedding')?.id ?? null);
  if (offer === null) return;
  // The outcome shows in the model's row: its progress, or its failure under it.
  await useModelsStore.getState().download(offer.model.id, offer.quant.quant);
}
