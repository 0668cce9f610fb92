// The template library as the page knows it: the list, its loading state and error, and the open
// picker. Every change goes to the back end, then the list is read again; only the latest load's
// answer is kept, so a slow older answer never replaces a newer list.

import { create } from 'zustand';
import { documentTemplates } from '../ipc/api';
import { LIBRARY_UNAVAILABLE_TEXT } from './libraryRules';
import { readTemplateDetail, readTemplateList, readTemplateSummary, type TemplateDetail, type TemplateKind, type TemplateOutput, type TemplateSummary } from './templateTypes';

export interface PickerRequest {
  readonly targetFolder: string;
  /** A table to generate one document per row from. */
  readonly csvPath?: string;
}

export interface TemplateUpdate {
  readonly name: string;
  readonly description: string | null;
  readonly output: TemplateOutput | null;
  readonly body: string;
}

export interface TemplateLibraryState {
  templates: readonly TemplateSummary[];
  loaded: boolean;
  loading: boolean;
  error: string | null;
  picker: PickerRequest | null;
  load(): Promise<void>;
  create(kind: TemplateKind, name: string, body?: string | null): Promise<TemplateSummary>;
  duplicate(id: string): Promise<TemplateSummary>;
  remove(id: string): Promise<void>;
  save(id: string, update: TemplateUpdate, expectedModifiedMs: number | null): Promise<TemplateDetail>;
  openPicker(targetFolder: string, csvPath?: string): void;
  closePicker(): void;
}

let loadToken = 0;

function summaryOf(answer: unknown): TemplateSummary {
  const summary = readTemplateSummary(answer);
  if (summary === null) throw new Error("Ostrel's answer could not be read.");
  return summary;
}

export const useTemplateLibraryStore = create<TemplateLibraryState>()((set, get) => ({
  templates: [],
  loaded: false,
  loading: false,
  error: null,
  picker: null,

  load: async () => {
    const token = ++loadToken;
    set({ loading: true });
    try {
      const templates = readTemplateList(await documentTemplates.list());
      if (token !== loadToken) return;
      set({ templates, loaded: true, loading: false, error: null });
    } catch (error) {
      if (token !== loadToken) return;
      console.warn('[templates] library not listed:', error);
      set({ loaded: true, loading: false, error: LIBRARY_UNAVAILABLE_TEXT });
    }
  },

  create: async (kind, name, body) => {
    const created = summaryOf(await documentTemplates.create(kind, name, body ?? null));
    await get().load();
    return created;
  },

  duplicate: async (id) => {
    const copy = summaryOf(await documentTemplates.duplicate(id));
    await get().load();
    return copy;
  },

  remove: async (id) => {
    await documentTemplates.remove(id);
    await get().load();
  },

  save: async (id, update, expectedModifiedMs) => {
    const saved = readTemplateDetail(await documentTemplates.save(id, update, expectedModifiedMs));
    if (saved === null) throw new Error("Ostrel's answer could not be read.");
    await get().load();
    return saved;
  },

  openPicker: (targetFolder, csvPath) => set({ picker: csvPath === undefined ? { targetFolder } : { targetFolder, csvPath } }),
  closePicker: () => set({ picker: null }),
}));
