// The support form's draft: what the user wrote, the screenshots, where the form was opened from,
// and the state of the last send. The text fields survive a restart; screenshots only by count.

import { create } from 'zustand';
import type { FailureReason } from './sendReport';
import type { SupportContext } from './supportContext';
import type { ReportKind } from './supportReport';

export const SUPPORT_DRAFT_KEY = 'ostrel-support-draft';

export interface Screenshot {
  readonly id: string;
  readonly blob: Blob;
  readonly objectUrl: string;
  readonly mime: string;
  readonly width: number;
  readonly height: number;
  readonly byteSize: number;
}

export type SendStatus = 'idle' | 'sending' | 'sent' | 'failed';

export interface PrefillRequest {
  readonly kind?: ReportKind;
  readonly context?: SupportContext;
}

export interface SupportDraftState {
  kind: ReportKind;
  message: string;
  email: string;
  includeDiagnostics: boolean;
  context: SupportContext | null;
  images: readonly Screenshot[];
  status: SendStatus;
  failure: FailureReason | null;
  sentShortId: string | null;
  sentAttachmentsFailed: boolean;
  lostImageCount: number;
  pendingContext: SupportContext | null;
  focusNonce: number;
  prefill(request: PrefillRequest): void;
  /** Changes fields the user edits; any change clears a failure. */
  update(fields: Partial<Pick<SupportDraftState, 'kind' | 'message' | 'email' | 'includeDiagnostics' | 'context'>>): void;
  acceptPendingContext(): void;
  dropPendingContext(): void;
  dismissLostImages(): void;
  addImage(image: Screenshot): boolean;
  replaceImage(id: string, image: Screenshot): void;
  removeImage(id: string): void;
  markSending(): void;
  markSent(shortId: string, attachmentsFailed: boolean): void;
  markFailed(reason: FailureReason): void;
  /** Empties the draft, keeping the e-mail address. */
  reset(): void;
}

let screenshotCounter = 0;
export const nextScreenshotId = (now: number = Date.now()): string => `shot_${now.toString(36)}_${++screenshotCounter}`;

interface StoredDraft {
  kind: ReportKind;
  message: string;
  email: string;
  includeDiagnostics: boolean;
  context: SupportContext | null;
  imageCount: number;
}

function readStoredDraft(): Partial<StoredDraft> {
  try {
    const text = globalThis.localStorage?.getItem(SUPPORT_DRAFT_KEY);
    if (!text) return {};
    const value = JSON.parse(text) as Partial<StoredDraft>;
    return typeof value === 'object' && value !== null ? value : {};
  } catch {
    return {};
  }
}

function storedFields(): Pick<SupportDraftState, 'kind' | 'message' | 'email' | 'includeDiagnostics' | 'context' | 'lostImageCount'> {
  const stored = readStoredDraft();
  const kind = stored.kind === 'idea' || stored.kind === 'question' ? stored.kind : 'problem';
  const context = stored.context && typeof stored.context.source === 'string' && typeof stored.context.summary === 'string' ? stored.context : null;
  return {
    kind,
    message: typeof stored.message === 'string' ? stored.message : '',
    email: typeof stored.email === 'string' ? stored.email : '',
    includeDiagnostics: stored.includeDiagnostics !== false,
    context,
    lostImageCount: typeof stored.imageCount === 'number' && stored.imageCount > 0 ? Math.floor(stored.imageCount) : 0,
  };
}

const releaseImages = (images: readonly Screenshot[]) => images.forEach((image) => URL.revokeObjectURL(image.objectUrl));

const EMPTY_SEND = { status: 'idle' as SendStatus, failure: null, sentShortId: null, sentAttachmentsFailed: false };

export function createSupportDraftStore() {
  return create<SupportDraftState>()((set, get) => ({
    ...storedFields(),
    images: [],
    ...EMPTY_SEND,
    pendingContext: null,
    focusNonce: 0,
    prefill: (request) => {
      const state = get();
      const next: Partial<SupportDraftState> = { focusNonce: state.focusNonce + 1 };
      if (request.kind !== undefined) next.kind = request.kind;
      if (request.context !== undefined) {
        if (state.message.trim() === '' || state.context === null) Object.assign(next, { context: request.context, pendingContext: null });
        else next.pendingContext = request.context;
      }
      if (state.status === 'sent' || state.status === 'failed') Object.assign(next, EMPTY_SEND);
      set(next);
    },
    update: (fields) => set({ ...fields, failure: null, status: get().status === 'failed' ? 'idle' : get().status }),
    acceptPendingContext: () => set({ context: get().pendingContext, pendingContext: null }),
    dropPendingContext: () => set({ pendingContext: null }),
    dismissLostImages: () => set({ lostImageCount: 0 }),
    addImage: (image) => {
      const images = get().images;
      if (images.length >= 4) return false;
      set({ images: [...images, image], failure: null, status: get().status === 'failed' ? 'idle' : get().status });
      return true;
    },
    replaceImage: (id, image) => {
      const old = get().images.find((item) => item.id === id);
      if (old === undefined) return;
      URL.revokeObjectURL(old.objectUrl);
      set({ images: get().images.map((item) => (item.id === id ? image : item)) });
    },
    removeImage: (id) => {
      const old = get().images.find((item) => item.id === id);
      if (old !== undefined) URL.revokeObjectURL(old.objectUrl);
      set({ images: get().images.filter((item) => item.id !== id) });
    },
    markSending: () => set({ status: 'sending', failure: null }),
    markSent: (shortId, attachmentsFailed) => {
      releaseImages(get().images);
      set({ ...emptyDraft(get().email), status: 'sent', failure: null, sentShortId: shortId, sentAttachmentsFailed: attachmentsFailed });
    },
    markFailed: (reason) => set({ status: 'failed', failure: reason }),
    reset: () => {
      releaseImages(get().images);
      set({ ...emptyDraft(get().email), ...EMPTY_SEND });
    },
  }));
}

function emptyDraft(email: string) {
  return { kind: 'problem' as ReportKind, message: '', email, includeDiagnostics: true, context: null, images: [], pendingContext: null, lostImageCount: 0 };
}

export const useSupportDraft = createSupportDraftStore();

// The text fields are written on every change; a failed write loses nothing of the open form.
useSupportDraft.subscribe((state) => {
  const stored: StoredDraft = {
    kind: state.kind,
    message: state.message,
    email: state.email,
    includeDiagnostics: state.includeDiagnostics,
    context: state.context,
    imageCount: state.images.length,
  };
  try {
    globalThis.localStorage?.setItem(SUPPORT_DRAFT_KEY, JSON.stringify(stored));
  } catch (error) {
    console.warn('[support] the draft could not be saved:', error);
  }
});
