// The legal documents the user still has to accept, their texts, and the recording of an acceptance.
//
// Lifecycle: idle → loading → ready (or error) once per page life; ready → submitting → ready with an
// empty list on success, or → error with the list unchanged on failure. The store lives in memory
// only: the back end keeps the audit trail.

import { create } from 'zustand';
import { legal } from '../ipc/api';
import { errorText } from '../ipc/answer';

export type LegalStatus = 'idle' | 'loading' | 'ready' | 'submitting' | 'error';
export type AcceptanceMethod = 'modal_initial' | 'modal_reaccept';

export const MARKETING_DOCUMENT_ID = 'marketing';
export const MARKETING_VERSION = '1.0.0';

export interface PendingLegalDocument {
  readonly id: string;
  readonly version: string;
  readonly title: string;
  readonly language: string;
  readonly order: number;
  readonly previously_accepted_version: string | null;
}

export interface LegalDocumentContent {
  readonly id: string;
  readonly version: string;
  readonly title: string;
  readonly language: string;
  readonly body_markdown: string;
}

/** One entry of `legal_record_acceptances`. */
export interface AcceptanceEntry {
  readonly id: string;
  readonly version: string;
  readonly locale: string;
  readonly acceptance_method: AcceptanceMethod;
}

export interface LegalState {
  pending: PendingLegalDocument[];
  status: LegalStatus;
  error: string | null;
  contentById: Readonly<Record<string, LegalDocumentContent>>;
  /**
   * Whether the list of pending documents is known: false until a read succeeded. The application
   * opens when the read fails, but work that needs accepted terms (AI requests) asks this first.
   */
  settled: boolean;
  loadRequired(): Promise<void>;
  loadContent(id: string): Promise<LegalDocumentContent>;
  acceptAll(locale: string, method: AcceptanceMethod, marketing: boolean): Promise<void>;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function toPending(value: unknown): PendingLegalDocument | null {
  if (value === null || typeof value !== 'object') return null;
  const record = value as Record<string, unknown>;
  if (typeof record.id !== 'string' || typeof record.version !== 'string') return null;
  const previous = record.previously_accepted_version;
  return {
    id: record.id,
    version: record.version,
    title: text(record.title) || record.id,
    language: text(record.language),
    order: typeof record.order === 'number' ? record.order : 0,
    previously_accepted_version: typeof previous === 'string' ? previous : null,
  };
}

/** The answer of `legal_get_required_acceptances` as pending documents, sorted by `order`. */
export function pendingFromAnswer(answer: unknown): PendingLegalDocument[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .map(toPending)
    .filter((item): item is PendingLegalDocument => item !== null)
    .sort((a, b) => a.order - b.order);
}

/** The entries one acceptance records: every pending document, and the marketing consent when given. */
export function acceptanceEntries(pending: readonly PendingLegalDocument[], locale: string, method: AcceptanceMethod, marketing: boolean): AcceptanceEntry[] {
  const entries: AcceptanceEntry[] = pending.map((document) => ({ id: document.id, version: document.version, locale, acceptance_method: method }));
  if (marketing) entries.push({ id: MARKETING_DOCUMENT_ID, version: MARKETING_VERSION, locale, acceptance_method: method });
  return entries;
}

/** Whether the pending list asks again for something accepted before. */
export function isReacceptance(pending: readonly PendingLegalDocument[]): boolean {
  return pending.some((document) => document.previously_accepted_version !== null);
}

/** The consent box's label: "A", "A and B", "A, B and C". */
export function consentLabel(titles: readonly string[]): string {
  if (titles.length === 0) return 'I have read and agree to the legal documents.';
  if (titles.length === 1) return `I have read and agree to the ${titles[0]}.`;
  const head = titles.slice(0, -1).join(', ');
  return `I have read and agree to the ${head} and ${titles[titles.length - 1]}.`;
}

/** The webview's language, "en" when it reports none. */
export function pageLocale(nav: { readonly language?: string } | undefined = globalThis.navigator): string {
  const language = nav?.language;
  return typeof language === 'string' && language !== '' ? language : 'en';
}

function toContent(id: string, value: unknown): LegalDocumentContent {
  const record = value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : {};
  return {
    id: text(record.id) || id,
    version: text(record.version),
    title: text(record.title),
    language: text(record.language),
    body_markdown: text(record.body_markdown),
  };
}

export function createLegalStore() {
  const inFlight = new Map<string, Promise<LegalDocumentContent>>();
  return create<LegalState>()((set, get) => ({
    pending: [],
    status: 'idle',
    error: null,
    contentById: {},
    settled: false,
    loadRequired: async () => {
      const { status } = get();
      if (status === 'loading' || status === 'submitting') return;
      set({ status: 'loading', error: null });
      try {
        const answer = await legal.getRequired();
        set({ pending: pendingFromAnswer(answer), status: 'ready', settled: true });
      } catch (error) {
        console.warn('[legal] reading the required acceptances failed:', error);
        set({ status: 'error', error: errorText(error) });
      }
    },
    loadContent: (id) => {
      const cached = get().contentById[id];
      if (cached !== undefined) return Promise.resolve(cached);
      const running = inFlight.get(id);
      if (running !== undefined) return running;
      const request = legal
        .getContent(id)
        .then((answer) => {
          const content = toContent(id, answer);
          set({ contentById: { ...get().contentById, [id]: content } });
          return content;
        })
        .finally(() => inFlight.delete(id));
      inFlight.set(id, request);
      return request;
    },
    acceptAll: async (locale, method, marketing) => {
      const entries = acceptanceEntries(get().pending, locale, method, marketing);
      if (entries.length === 0) throw new Error('acceptAll called with nothing to record');
      set({ status: 'submitting', error: null });
      try {
        await legal.record(entries);
        set({ pending: [], status: 'ready', settled: true });
      } catch (error) {
        set({ status: 'error', error: errorText(error) });
        throw error;
      }
    },
  }));
}

export const useLegalStore = createLegalStore();
