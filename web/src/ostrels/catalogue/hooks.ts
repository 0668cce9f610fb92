// Small readers of the Ostrel catalogue for components. Each hook that needs recipes starts the
// store's first load when nothing has started it yet.

import { useEffect, useMemo } from 'react';
import { toast } from 'sonner';
import { useOstrelsUiStore, type OstrelsUiState } from './ostrelsUiStore';
import type { OstrelItem, PlacementName } from './types';

const EMPTY_SHORTCUTS: Readonly<Record<string, string>> = Object.freeze({});

export const selectSettings = (state: OstrelsUiState) => state.settings;
export const selectOstrels = (state: OstrelsUiState) => state.ostrels;
export const selectLoading = (state: OstrelsUiState) => state.settingsLoading || state.ostrelsLoading;
export const selectInitialized = (state: OstrelsUiState) => state.initialized;
export const selectShortcuts = (state: OstrelsUiState) => state.settings?.shortcuts ?? EMPTY_SHORTCUTS;

function useInitialize(): void {
  const initialized = useOstrelsUiStore(selectInitialized);
  useEffect(() => {
    if (!initialized) void useOstrelsUiStore.getState().initialize();
  }, [initialized]);
}

/** Placements that never show a Playbook Check recipe: it needs its own dialog, not a selection or a file. */
const HIDES_PLAYBOOKS: ReadonlySet<PlacementName> = new Set(['selection_toolbar', 'file_context_menu']);

export interface PlacementView {
  readonly items: readonly OstrelItem[];
  readonly invalidIds: readonly string[];
  readonly hasInvalidItems: boolean;
  readonly isEnabled: boolean;
  readonly maxVisible: number | null;
  readonly isLoading: boolean;
  readonly isInitialized: boolean;
}

/** The recipes of a placement in its order, with the ids it names that are not known. */
export function placementView(state: OstrelsUiState, placement: PlacementName): Omit<PlacementView, 'isLoading' | 'isInitialized'> {
  const settings = state.settings?.[placement];
  const items: OstrelItem[] = [];
  const invalidIds: string[] = [];
  for (const id of settings?.items ?? []) {
    const recipe = state.ostrels.get(id);
    if (recipe === undefined) {
      if (state.ostrelsLoaded) invalidIds.push(id);
      continue;
    }
    if (HIDES_PLAYBOOKS.has(placement) && recipe.output.type === 'playbook_verdicts') continue;
    items.push(recipe);
  }
  return {
    items,
    invalidIds,
    hasInvalidItems: invalidIds.length > 0,
    isEnabled: settings?.enabled ?? true,
    maxVisible: settings?.max_visible ?? null,
  };
}

/** The missing-id sets already told, per placement, so that a rerender tells nothing twice. */
const toldMissing = new Map<PlacementName, string>();

export function useOstrelsUi(placement: PlacementName): PlacementView {
  useInitialize();
  const settings = useOstrelsUiStore(selectSettings);
  const ostrels = useOstrelsUiStore(selectOstrels);
  const loaded = useOstrelsUiStore((state) => state.ostrelsLoaded);
  const isLoading = useOstrelsUiStore(selectLoading);
  const isInitialized = useOstrelsUiStore(selectInitialized);
  const view = useMemo(
    () => placementView({ ...useOstrelsUiStore.getState(), settings, ostrels, ostrelsLoaded: loaded }, placement),
    [settings, ostrels, loaded, placement],
  );
  const missingKey = [...view.invalidIds].sort().join(',');

  useEffect(() => {
    if (missingKey === '' || toldMissing.get(placement) === missingKey) return;
    toldMissing.set(placement, missingKey);
    console.warn(`[useOstrelsUi] Ostrels not found in registry for placement "${placement}"`, view.invalidIds);
    toast.warning('Some actions are unavailable', {
      id: `invalid-ostrels-${placement}`,
      description: `Missing: ${view.invalidIds.join(', ')}`,
      duration: 5000,
    });
  }, [missingKey, placement, view.invalidIds]);

  return { ...view, isLoading, isInitialized };
}

export function useOstrels(): { readonly ostrels: readonly OstrelItem[]; readonly isLoading: boolean; readonly isInitialized: boolean } {
  useInitialize();
  const map = useOstrelsUiStore(selectOstrels);
  const isLoading = useOstrelsUiStore(selectLoading);
  const isInitialized = useOstrelsUiStore(selectInitialized);
  const ostrels = useMemo(() => [...map.values()], [map]);
  return { ostrels, isLoading, isInitialized };
}

/** The recently run recipes that still exist, most recent first; only the first `limit` ids when given. */
export function useRecentOstrels(limit?: number): readonly OstrelItem[] {
  const recent = useOstrelsUiStore((state) => state.recentOstrels);
  const map = useOstrelsUiStore(selectOstrels);
  return useMemo(() => {
    const ids = limit === undefined ? recent : recent.slice(0, limit);
    return ids.map((id) => map.get(id)).filter((recipe): recipe is OstrelItem => recipe !== undefined);
  }, [recent, map, limit]);
}

/** Whether `ostrelId` is running on the document (a busy button or menu item). */
export function useIsOstrelExecuting(documentId: string | null, ostrelId: string): boolean {
  return useOstrelsUiStore((state) => documentId !== null && state.executingOstrels[documentId] === ostrelId);
}
