// Everything the page knows about Ostrels outside a run: the recipes the back end loaded, where the
// user placed them, their shortcuts, the recently run ones, which recipe runs on which document and
// a retry waiting to be picked up.
//
// Placement and shortcut changes are optimistic: the store changes at once, then writes; a write the
// back end refuses is logged and the state the change started from comes back. The settings and the
// recipes belong to the back end; the store is a cache that the focus refresh keeps current.

import { create } from 'zustand';
import { ostrels as ostrelsApi, ostrelsUi } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { setOstrelLookup } from '../../chat/api';
import { resolveOstrelIcon } from './icons';
import type { OstrelItem, OstrelsUiSettings, PlacementName, PlacementSettings } from './types';
import { PLACEMENT_NAMES } from './types';
import { aString, readAnswer, shaped } from '../../ipc/answerReader';

export const RECENT_LIMIT = 10;
export const CONFIG_CHANGED_EVENT = 'ostrel:config-changed';

export interface PendingRetry {
  readonly ostrelId: string;
  readonly context: unknown;
}

export interface OstrelsUiState {
  settings: OstrelsUiSettings | null;
  settingsLoading: boolean;
  settingsError: string | null;
  /** Recipes by id, in the order of the back end's list. */
  ostrels: ReadonlyMap<string, OstrelItem>;
  ostrelsLoading: boolean;
  ostrelsLoaded: boolean;
  ostrelsError: string | null;
  recentOstrels: readonly string[];
  executingOstrels: Readonly<Record<string, string>>;
  pendingRetry: PendingRetry | null;
  initialized: boolean;

  loadSettings(): Promise<void>;
  loadOstrels(): Promise<void>;
  initialize(): Promise<void>;
  refresh(): Promise<void>;
  duplicateOstrel(id: string): Promise<OstrelItem>;
  deleteOstrel(id: string): Promise<void>;
  updateOstrel(id: string, recipe: object): Promise<OstrelItem>;
  addToPlacement(placement: PlacementName, id: string): Promise<void>;
  removeFromPlacement(placement: PlacementName, id: string): Promise<void>;
  reorderPlacement(placement: PlacementName, ids: readonly string[]): Promise<void>;
  setPlacementEnabled(placement: PlacementName, enabled: boolean): Promise<void>;
  setPlacementMaxVisible(placement: PlacementName, maxVisible: number | null): Promise<void>;
  updateShortcut(id: string, keys: string | null): Promise<void>;
  addToRecent(id: string): void;
  setExecuting(documentId: string, ostrelId: string | null): void;
  rekeyExecuting(oldDocumentId: string, newDocumentId: string): void;
  setPendingRetry(value: PendingRetry | null): void;
  getOstrel(id: string): OstrelItem | undefined;
  getPlacementSettings(placement: PlacementName): PlacementSettings | null;
}

function announceConfigChange(): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(CONFIG_CHANGED_EVENT));
}

function toRecipeMap(answer: unknown): Map<string, OstrelItem> {
  const map = new Map<string, OstrelItem>();
  if (!Array.isArray(answer)) return map;
  for (const item of answer) {
    if (item !== null && typeof item === 'object' && typeof (item as { id?: unknown }).id === 'string') map.set((item as OstrelItem).id, item as OstrelItem);
  }
  return map;
}

/** Replaces `oldId` by `newId` in a placement's items. */
const renameIn = (placement: PlacementSettings, oldId: string, newId: string): PlacementSettings =>
  placement.items.includes(oldId) ? { ...placement, items: placement.items.map((item) => (item === oldId ? newId : item)) } : placement;

export function createOstrelsUiStore() {
  let initializing: Promise<void> | null = null;

  return create<OstrelsUiState>()((set, get) => {
    /**
     * Puts `next` in place of the placement at once and writes it; on a refusal logs `failure` and
     * puts back what `restore` makes of the placement then current.
     */
    const writePlacement = async (
      placement: PlacementName,
      next: PlacementSettings,
      failure: string,
      restore: (current: PlacementSettings) => PlacementSettings,
    ): Promise<void> => {
      const settings = get().settings;
      if (settings === null) return;
      set({ settings: { ...settings, [placement]: next } });
      try {
        await ostrelsUi.updatePlacement(placement, next);
      } catch (error) {
        console.error(`[ostrelsUiStore] ${failure}`, error);
        const current = get().settings;
        if (current !== null) set({ settings: { ...current, [placement]: restore(current[placement]) } });
      }
    };

    /** The three item operations roll back the items only; the other two the whole placement. */
    const changeItems = (placement: PlacementName, items: (current: readonly string[]) => readonly string[] | null, failure: string) => {
      const previous = get().settings?.[placement];
      if (previous === undefined) return Promise.resolve();
      const nextItems = items(previous.items);
      if (nextItems === null) return Promise.resolve();
      return writePlacement(placement, { ...previous, items: nextItems }, failure, (current) => ({ ...current, items: previous.items }));
    };

    const changeWhole = (placement: PlacementName, change: Partial<PlacementSettings>, failure: string) => {
      const previous = get().settings?.[placement];
      if (previous === undefined) return Promise.resolve();
      return writePlacement(placement, { ...previous, ...change }, failure, () => previous);
    };

    const failRecipeOperation = (error: unknown): never => {
      set({ ostrelsError: errorText(error) });
      throw error;
    };

    return {
      settings: null,
      settingsLoading: false,
      settingsError: null,
      ostrels: new Map(),
      ostrelsLoading: false,
      ostrelsLoaded: false,
      ostrelsError: null,
      recentOstrels: [],
      executingOstrels: {},
      pendingRetry: null,
      initialized: false,

      loadSettings: async () => {
        set({ settingsLoading: true, settingsError: null });
        try {
          const settings = readAnswer('get_ostrels_ui_settings', await ostrelsUi.getSettings(), shaped<OstrelsUiSettings>());
          set({ settings, settingsLoading: false });
        } catch (error) {
          console.error('[ostrelsUiStore] Failed to load settings:', error);
          set({ settingsLoading: false, settingsError: errorText(error) });
        }
      },

      loadOstrels: async () => {
        set({ ostrelsLoading: true, ostrelsError: null });
        try {
          const ostrels = toRecipeMap(await ostrelsApi.list());
          set({ ostrels, ostrelsLoading: false, ostrelsLoaded: true });
        } catch (error) {
          console.error('[ostrelsUiStore] Failed to load ostrels:', error);
          set({ ostrelsLoading: false, ostrelsError: errorText(error) });
        }
      },

      initialize: () => {
        if (get().initialized) return Promise.resolve();
        initializing ??= Promise.all([get().loadSettings(), get().loadOstrels()]).then(() => set({ initialized: true }));
        return initializing;
      },

      refresh: async () => {
        try {
          await ostrelsApi.reload();
        } catch (error) {
          console.error('[ostrelsUiStore] Failed to reload ostrels from disk:', error);
        }
        await Promise.all([get().loadSettings(), get().loadOstrels()]);
      },

      duplicateOstrel: async (id) => {
        try {
          const copy = readAnswer('duplicate_ostrel', await ostrelsApi.duplicate(id), shaped<OstrelItem>({ id: aString, name: aString }));
          await get().loadOstrels();
          announceConfigChange();
          return copy;
        } catch (error) {
          return failRecipeOperation(error);
        }
      },

      deleteOstrel: async (id) => {
        try {
          await ostrelsApi.delete(id);
          await get().loadOstrels();
          announceConfigChange();
        } catch (error) {
          failRecipeOperation(error);
        }
      },

      updateOstrel: async (id, recipe) => {
        let saved: OstrelItem;
        try {
          saved = readAnswer('update_ostrel', await ostrelsApi.update(id, recipe), shaped<OstrelItem>({ id: aString, name: aString }));
        } catch (error) {
          return failRecipeOperation(error);
        }
        const ostrels = new Map(get().ostrels);
        if (saved.id !== id) {
          // The back end renamed the recipe in the stored placements and shortcuts too; mirror it.
          ostrels.delete(id);
          const settings = get().settings;
          if (settings !== null) {
            const shortcuts = { ...settings.shortcuts };
            if (id in shortcuts) {
              shortcuts[saved.id] = shortcuts[id] as string;
              delete shortcuts[id];
            }
            const renamed = { ...settings, shortcuts };
            for (const placement of PLACEMENT_NAMES) renamed[placement] = renameIn(settings[placement], id, saved.id);
            set({ settings: renamed });
          }
        }
        ostrels.set(saved.id, saved);
        set({ ostrels });
        announceConfigChange();
        return saved;
      },

      addToPlacement: (placement, id) =>
        changeItems(placement, (items) => (items.includes(id) ? null : [...items, id]), 'Failed to add to placement:'),
      removeFromPlacement: (placement, id) =>
        changeItems(placement, (items) => items.filter((item) => item !== id), 'Failed to remove from placement:'),
      reorderPlacement: (placement, ids) => changeItems(placement, () => [...ids], 'Failed to reorder placement:'),
      setPlacementEnabled: (placement, enabled) => changeWhole(placement, { enabled }, 'Failed to set placement enabled:'),
      setPlacementMaxVisible: (placement, maxVisible) =>
        changeWhole(placement, { max_visible: maxVisible }, 'Failed to set placement max_visible:'),

      updateShortcut: async (id, keys) => {
        const settings = get().settings;
        if (settings === null) return;
        const previous = settings.shortcuts;
        const next = { ...previous };
        if (keys === null) delete next[id];
        else next[id] = keys;
        set({ settings: { ...settings, shortcuts: next } });
        try {
          await ostrelsUi.updateShortcuts(next);
        } catch (error) {
          console.error('[ostrelsUiStore] Failed to update shortcut:', error);
          const current = get().settings;
          if (current !== null) set({ settings: { ...current, shortcuts: previous } });
        }
      },

      addToRecent: (id) => set({ recentOstrels: [id, ...get().recentOstrels.filter((item) => item !== id)].slice(0, RECENT_LIMIT) }),

      setExecuting: (documentId, ostrelId) => {
        const executing = { ...get().executingOstrels };
        if (ostrelId === null) delete executing[documentId];
        else executing[documentId] = ostrelId;
        set({ executingOstrels: executing });
      },

      rekeyExecuting: (oldDocumentId, newDocumentId) => {
        const executing = { ...get().executingOstrels };
        const running = executing[oldDocumentId];
        if (running === undefined) return;
        delete executing[oldDocumentId];
        executing[newDocumentId] = running;
        set({ executingOstrels: executing });
      },

      setPendingRetry: (pendingRetry) => set({ pendingRetry }),
      getOstrel: (id) => get().ostrels.get(id),
      getPlacementSettings: (placement) => get().settings?.[placement] ?? null,
    };
  });
}

export const useOstrelsUiStore = createOstrelsUiStore();

/** The Ostrel that runs playbook checks: "playbook-check", else the first with playbook verdicts. */
export function playbookCheckOstrel(): OstrelItem | null {
  const recipes = useOstrelsUiStore.getState().ostrels;
  return recipes.get('playbook-check') ?? [...recipes.values()].find((recipe) => recipe.output.type === 'playbook_verdicts') ?? null;
}

// The chat names and draws the recipes of its cards from the catalogue.
setOstrelLookup((id) => {
  const recipe = useOstrelsUiStore.getState().ostrels.get(id);
  if (recipe === undefined) return null;
  return { name: recipe.name, icon: resolveOstrelIcon(recipe.ui?.icon ?? recipe.id), missingClauses: recipe.output.missing_clauses === true };
});
