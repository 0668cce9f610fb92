import type { ChatEntry } from '../../chat/api';

/** What the chat panel tells a card beside its entry. */
export interface ResultCardProps {
  readonly entry: ChatEntry;
  readonly documentId: string;
  /** The editor's selected text when it is not blank, else null (a result made from it offers Replace). */
  readonly editorSelection: string | null;
  /** The chat shows the card for the current selection. */
  readonly selectionInside?: boolean;
  /** The card is the chat's latest text or list result (its long text is previewed, not only summed up). */
  readonly isLatestResult?: boolean;
  readonly onAction: (type: string, payload?: string) => void;
}

export const isOstrelResult = (entry: ChatEntry) => entry.source.type === 'ostrel';
export const recipeName = (entry: ChatEntry, fallback: string) => (entry.source.type === 'ostrel' ? entry.source.ostrelName : fallback);
