// What the chat takes from the Ostrels: the recipes its palette offers (and what picking one does),
// and the cards of Ostrel results in its list.

import { useRef } from 'react';
import { setPaletteOstrels, setResultCardRenderer, type EntryHandlers, type ChatEntry, type ChatMessageType } from '../chat/api';
import { useUserContextStore } from '../stores/userContextStore';
import { isRunnable, useOstrelsUiStore, type OstrelItem } from './catalogue';
import { runOstrelCommand } from './run';
import { OstrelResultCard } from './cards';
import { RetryControl } from './batch';

const paletteItem = (recipe: OstrelItem) => ({ id: recipe.id, name: recipe.name, description: recipe.description ?? '', ...(recipe.ui?.icon !== undefined ? { icon: recipe.ui.icon } : {}) });

export function paletteSource() {
  const state = useOstrelsUiStore.getState();
  const palette = state.settings?.command_palette;
  if (palette?.enabled === false) return { recent: [], ostrels: [], loadingOstrels: state.ostrelsLoading };
  const runnable = [...state.ostrels.values()].filter(isRunnable);
  // The limit counts the recipes shown: a deleted or broken one does not take a place.
  const recent =
    palette?.show_recent === false
      ? []
      : state.recentOstrels
          .map((id) => state.ostrels.get(id))
          .filter((recipe): recipe is OstrelItem => recipe !== undefined && isRunnable(recipe))
          .slice(0, palette?.recent_limit ?? 5);
  return { recent: recent.map(paletteItem), ostrels: runnable.map(paletteItem), loadingOstrels: state.ostrelsLoading };
}

/** The text the user selected inside the card element, if any. */
function selectionInside(element: HTMLElement | null): string | undefined {
  const selection = window.getSelection();
  if (element === null || selection === null || selection.isCollapsed || selection.anchorNode === null) return undefined;
  return element.contains(selection.anchorNode) ? selection.toString() : undefined;
}

function CardHost({ entry, handlers }: { readonly entry: ChatEntry; readonly handlers: EntryHandlers }) {
  const element = useRef<HTMLDivElement>(null);
  const editorSelection = useUserContextStore((state) => (state.selection !== null && state.selection.text.trim() !== '' ? state.selection.text : null));
  return (
    <div ref={element}>
      <OstrelResultCard
        entry={entry}
        documentId={entry.documentId}
        editorSelection={editorSelection}
        selectionInside={handlers.selectionInside}
        isLatestResult={handlers.isLatestResult}
        selectedText={() => selectionInside(element.current)}
      />
      <RetryControl entry={entry} documentId={entry.documentId} />
    </div>
  );
}

/** The entries of Ostrel runs drawn as their cards (a playbook check's result is drawn by playbookCheck/). */
const RESULT_TYPES: readonly ChatMessageType[] = ['text_result', 'list_result', 'json_result', 'traffic_light_result', 'annotations_result', 'execution_progress'];

/** Connects the chat to the Ostrels; the answer disconnects them. */
export function connectChat(): () => void {
  setPaletteOstrels(paletteSource, (ostrelId, documentId) => runOstrelCommand(ostrelId, documentId));
  return setResultCardRenderer(RESULT_TYPES, (entry, handlers) => <CardHost entry={entry} handlers={handlers} />);
}
