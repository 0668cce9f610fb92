// Which documents hold placeholders, what their extraction found, and the one fill dialog of the
// page. Each extraction raises a token; an answer arriving after a newer request (or after the dialog
// closed) is stale and dropped.

import { create } from 'zustand';
import { placeholders as placeholdersApi } from '../ipc/api';
import type { OutputFormat } from './outputNames';

export interface Placeholder {
  readonly name: string;
  readonly placeholderType: string;
  readonly occurrences: readonly unknown[];
}

/** A template as the source of a fill: its text, label, defaults, an optional table and its output. */
export interface TemplateFillSource {
  readonly text: string;
  readonly label: string;
  readonly defaultFilename: string;
  readonly defaultDirectory: string | null;
  readonly csv?: { readonly path: string; readonly name: string; readonly text: string };
  readonly output: OutputFormat;
}

export interface Extraction {
  readonly placeholders: readonly Placeholder[];
  readonly extractedAt: number;
}

export interface FillModal {
  readonly isOpen: boolean;
  readonly documentId: string | null;
  readonly isExtracting: boolean;
  readonly source: TemplateFillSource | null;
  /** The text the dialog was opened with. */
  readonly text: string;
}

interface PlaceholdersState {
  hasAnyByDocument: Readonly<Record<string, boolean>>;
  extractedByDocument: Readonly<Record<string, Extraction>>;
  modal: FillModal;
  extractionToken: number;
  setHasAny(documentId: string, flag: boolean): void;
  invalidate(documentId: string): void;
  openModal(documentId: string, text: string, source?: TemplateFillSource): void;
  closeModal(): void;
}

export const TEMPLATE_PREFIX = 'template:';

const CLOSED: FillModal = { isOpen: false, documentId: null, isExtracting: false, source: null, text: '' };

const without = <T>(record: Readonly<Record<string, T>>, key: string): Record<string, T> => {
  const next = { ...record };
  delete next[key];
  return next;
};

function placeholderList(answer: unknown): Placeholder[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((item: unknown) => {
    const entry = item as Partial<Placeholder> | null;
    if (entry === null || typeof entry !== 'object' || typeof entry.name !== 'string') return [];
    return [{ name: entry.name, placeholderType: typeof entry.placeholderType === 'string' ? entry.placeholderType : 'text', occurrences: Array.isArray(entry.occurrences) ? entry.occurrences : [] }];
  });
}

export const usePlaceholdersStore = create<PlaceholdersState>()((set, get) => ({
  hasAnyByDocument: {},
  extractedByDocument: {},
  modal: CLOSED,
  extractionToken: 0,
  setHasAny: (documentId, flag) => {
    if (get().hasAnyByDocument[documentId] !== flag) set({ hasAnyByDocument: { ...get().hasAnyByDocument, [documentId]: flag } });
  },
  invalidate: (documentId) => {
    // An open dialog works on the text it was opened with: a change noticed just before it opened
    // (the pill's check runs a little after the last keystroke) leaves its extraction alone.
    const { modal } = get();
    if (modal.isOpen && modal.documentId === documentId) return;
    if (documentId in get().extractedByDocument) set({ extractedByDocument: without(get().extractedByDocument, documentId) });
  },
  openModal: (documentId, text, source) => {
    const token = get().extractionToken + 1;
    set({ extractionToken: token, modal: { isOpen: true, documentId, isExtracting: true, source: source ?? null, text } });
    placeholdersApi.extract(text).then(
      (answer) => {
        if (get().extractionToken !== token) return;
        set({
          extractedByDocument: { ...get().extractedByDocument, [documentId]: { placeholders: placeholderList(answer), extractedAt: Date.now() } },
          modal: { ...get().modal, isExtracting: false },
        });
      },
      (error: unknown) => {
        console.warn('placeholders.extract failed', error);
        if (get().extractionToken === token) set({ modal: { ...get().modal, isExtracting: false } });
      },
    );
  },
  closeModal: () => {
    const { modal, extractedByDocument, extractionToken } = get();
    const templateId = modal.documentId !== null && modal.documentId.startsWith(TEMPLATE_PREFIX) ? modal.documentId : null;
    set({ extractionToken: extractionToken + 1, modal: CLOSED, extractedByDocument: templateId === null ? extractedByDocument : without(extractedByDocument, templateId) });
  },
}));

export const placeholdersStore = {
  getState: () => usePlaceholdersStore.getState(),
  openModal: (documentId: string, text: string, source?: TemplateFillSource) => usePlaceholdersStore.getState().openModal(documentId, text, source),
  closeModal: () => usePlaceholdersStore.getState().closeModal(),
};
