// The Models section of Settings: the models on this computer and the curated ones to download
// (library), or the hub's GGUF models (browse), chosen by the search field and the Browse button,
// with the Chat / Embedding switch shared by both views.

import { useEffect } from 'react';
import { SegmentedControl } from '../components/SegmentedControl';
import { useIndexingFigures } from '../stores/indexingStatsStore';
import { BrowseView } from './BrowseView';
import { useHubStore } from './hubStore';
import { LibraryView } from './LibraryView';
import type { ModelRole } from './modelsRules';
import { useDownloadProgressSync, useModelsStore } from '../stores/modelsStore';
import styles from './ModelsSection.module.css';
import settings from '../settings/Settings.module.css';

const TYPE_OPTIONS: readonly { readonly value: ModelRole; readonly label: string }[] = [
  { value: 'chat', label: 'Chat' },
  { value: 'embedding', label: 'Embedding' },
];

export function ModelsSection() {
  useDownloadProgressSync();
  const error = useModelsStore((state) => state.error);
  const { view, query, typeFilter } = useHubStore();

  useEffect(() => {
    void useModelsStore.getState().loadCatalogue();
    void useModelsStore.getState().loadStorage();
    void useIndexingFigures.getState().load();
  }, []);

  return (
    <div data-testid="models-section">
      <p className={settings.hint}>Local models run entirely on your computer. Nothing leaves the device.</p>
      <p className={settings.hint}>Cloud mode is tuned for every Ostrel; local models vary in what they can handle.</p>
      {error !== null && <div className={settings.banner}>{error}</div>}
      <div className={styles.controls}>
        <input
          type="search"
          className={styles.search}
          placeholder="Search models on HuggingFace…"
          aria-label="Search HuggingFace models"
          value={query}
          onChange={(event) => useHubStore.getState().setQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Escape' || event.nativeEvent.isComposing) return;
            // The browser would clear a search field on Escape; the text stays unless typing opened browse.
            event.preventDefault();
            useHubStore.getState().escapeQuery();
          }}
        />
        <SegmentedControl aria-label="Model type filter" options={TYPE_OPTIONS} value={typeFilter} onChange={(value) => useHubStore.getState().setTypeFilter(value)} />
        {view === 'browse' ? (
          <button type="button" className={settings.button} title="Back to your library" onClick={() => useHubStore.getState().leaveBrowse()}>
            ← Library
          </button>
        ) : (
          <button type="button" className={settings.button} title="Browse popular GGUF models on HuggingFace" onClick={() => useHubStore.getState().enterBrowse()}>
            Browse
          </button>
        )}
      </div>
      {view === 'browse' ? <BrowseView /> : <LibraryView />}
    </div>
  );
}
