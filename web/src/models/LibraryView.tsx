// The library: the models on this computer of the selected type (with the active one marked, or
// "Set active"), the curated models still to download, and the disk figures.

import { useRef, useState } from 'react';
import { Badge } from '../components/Badge';
import { confirm } from '../stores/dialogStore';
import { errorText } from '../ipc/answer';
import { indexing } from '../ipc/api';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useIndexingFigures } from '../stores/indexingStatsStore';
import { ModelCard } from './ModelCard';
import type { InstalledFile } from '../stores/modelsRecords';
import { availableMemoryGb, availableModels, emptyLibraryText, libraryRows, type ModelRole } from './modelsRules';
import { useModelsStore } from '../stores/modelsStore';
import { formatModelSize } from './modelSizes';
import { useHubStore } from './hubStore';
import styles from './ModelsSection.module.css';
import settings from '../settings/Settings.module.css';

const quoted = (name: string) => `“${name}”`;

function deleteQuestion(file: InstalledFile, activeEmbedding: boolean, activeChat: boolean): { title: string; message: string } {
  if (activeEmbedding)
    return {
      title: 'Delete the active search model?',
      message: `${quoted(file.display_name)} powers semantic search. After deleting it, semantic search stops working until you set another embedding model active.`,
    };
  if (activeChat)
    return { title: 'Delete this model?', message: `${quoted(file.display_name)} is your active chat model. Deleting it clears the selection — you can download it again anytime.` };
  return { title: 'Delete this model?', message: `Delete ${quoted(file.display_name)} (${file.quant} · ${formatModelSize(file.size_bytes)})? You can download it again anytime.` };
}

export function LibraryView() {
  const role: ModelRole = useHubStore((state) => state.typeFilter);
  const { catalogue, recommendedModelId, storage, isLoading } = useModelsStore();
  const chatModel = useAiSettingsStore((state) => state.localChatModel);
  const searchModel = useIndexingFigures((state) => state.defaultModelName);
  const [switching, setSwitching] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);
  const busy = useRef(false);

  const activeId = role === 'chat' ? chatModel : searchModel;
  const rows = libraryRows(storage, role, activeId);
  const available = availableModels(catalogue, role, recommendedModelId);
  const memory = availableMemoryGb(catalogue);

  const setActive = async (file: InstalledFile) => {
    if (busy.current) return;
    busy.current = true;
    setActionError(null);
    try {
      if (role === 'chat') {
        await useAiSettingsStore.getState().setLocalChatModel(file.id);
        return;
      }
      const confirmed = await confirm({
        title: 'Switch embedding model?',
        message: `Switching re-indexes all documents with ${quoted(file.display_name)}. Keyword search keeps working during re-indexing.`,
        confirmLabel: 'Switch',
        destructive: true,
      });
      if (!confirmed) return;
      setSwitching(true);
      await indexing.switchEmbeddingModel(file.id);
      useIndexingFigures.setState({ defaultModelName: file.id });
      void useIndexingFigures.getState().load();
    } catch (error) {
      setActionError(errorText(error));
    } finally {
      setSwitching(false);
      busy.current = false;
    }
  };

  const remove = async (file: InstalledFile, isActive: boolean) => {
    const question = deleteQuestion(file, isActive && role === 'embedding', isActive && role === 'chat');
    if (await confirm({ ...question, confirmLabel: 'Delete', destructive: true })) await useModelsStore.getState().remove(file.id, file.quant);
  };

  if (isLoading && catalogue.length === 0) return <p className={settings.hint}>Loading models…</p>;

  return (
    <div data-testid="models-library">
      {actionError !== null && <div className={settings.banner}>{actionError}</div>}
      {switching && <p className={styles.notice}>Switching the search model — re-indexing will start shortly…</p>}
      <h3 className={styles.listTitle}>On this computer</h3>
      {rows.length === 0 ? (
        <p className={settings.hint}>{emptyLibraryText(storage, role)}</p>
      ) : (
        rows.map(({ file, active, canActivate }) => (
          <div key={`${file.id}:${file.quant}`} className={styles.row} data-testid="installed-row" data-model-id={file.id}>
            <span className={styles.rowName} title={file.id}>
              {file.display_name}{' '}
              <span className={styles.muted}>
                {file.quant} · {formatModelSize(file.size_bytes)}
              </span>
            </span>
            {active && <Badge variant="success">Active · {role === 'chat' ? 'Chat' : 'Search'}</Badge>}
            {canActivate && (
              <button type="button" className={settings.button} title={`Use this model for ${role === 'chat' ? 'chat' : 'semantic search'}`} onClick={() => void setActive(file)}>
                Set active
              </button>
            )}
            <button type="button" className={settings.button} onClick={() => void remove(file, file.id === activeId)}>
              Delete
            </button>
          </div>
        ))
      )}
      <h3 className={styles.listTitle}>
        Available models{memory !== null ? ` · ${memory} GB` : ''}
      </h3>
      {available.map((model) => (
        <ModelCard key={model.id} model={model} recommended={model.id === recommendedModelId} />
      ))}
      {storage !== null && (
        <p className={styles.muted}>
          {formatModelSize(storage.total_used_bytes)} used · {formatModelSize(storage.available_bytes)} free on disk
        </p>
      )}
    </div>
  );
}
