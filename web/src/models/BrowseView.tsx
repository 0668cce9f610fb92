// The browse view: the hub's GGUF models for the query and sort, filtered by the type switch, with
// paging; a result opens its repository's dialog.

import { useEffect } from 'react';
import { Badge } from '../components/Badge';
import { filterByType, resultLine, type HubSort } from './modelsRules';
import { SEARCH_DELAY_MS, useHubStore } from './hubStore';
import { RepoDialog } from './RepoDialog';
import styles from './ModelsSection.module.css';
import settings from '../settings/Settings.module.css';

const SORTS: readonly { readonly value: HubSort; readonly label: string }[] = [
  { value: 'downloads', label: 'Most downloaded' },
  { value: 'likes', label: 'Most liked' },
  { value: 'lastModified', label: 'Recently updated' },
];

export function BrowseView() {
  const { query, sort, typeFilter, results, nextCursor, isSearching, searchError, hasSearched, selectedRepo } = useHubStore();

  useEffect(() => {
    const timer = setTimeout(() => void useHubStore.getState().search(), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, sort]);

  const shown = filterByType(results, typeFilter);
  const trimmed = query.trim();

  return (
    <div data-testid="models-browse">
      <div className={styles.browseHeader}>
        <h3 className={styles.listTitle}>{trimmed === '' ? 'Browsing HuggingFace' : `Results for “${trimmed}”`}</h3>
        <select className={settings.select} aria-label="Sort results" value={sort} onChange={(event) => useHubStore.getState().setSort(event.target.value as HubSort)}>
          {SORTS.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      </div>
      {searchError !== null && <div className={settings.banner}>{searchError}</div>}
      {isSearching && shown.length === 0 && <p className={settings.hint}>Searching…</p>}
      {!isSearching && hasSearched && searchError === null && shown.length === 0 && <p className={settings.hint}>No GGUF models match.</p>}
      {shown.map((model) => (
        <button key={model.id} type="button" className={styles.card} data-testid="hub-result" onClick={() => void useHubStore.getState().openRepo(model.id)}>
          <span className={styles.cardTitle}>
            {model.id}
            {model.gated !== 'no' && <Badge variant="warning">gated</Badge>}
          </span>
          <span className={styles.muted}>{resultLine(model)}</span>
        </button>
      ))}
      {nextCursor !== null && !isSearching && (
        <button type="button" className={settings.button} onClick={() => void useHubStore.getState().loadMore()}>
          Load more
        </button>
      )}
      {selectedRepo !== null && <RepoDialog repo={selectedRepo} />}
    </div>
  );
}
