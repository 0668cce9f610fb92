// The window commands of the recipes: "ostrel:" + id runs that recipe on the active document (its
// selection when there is one), and the recipe shortcuts bind keys to those commands.

import { useMemo } from 'react';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { immediateSessionId } from '../../documents/api';
import { ostrelCommandId, type OstrelEntry } from '../../keybindings/api';
import { selectShortcuts, useOstrels, useOstrelsUiStore } from '../catalogue';
import { usePlaybookRunRequestStore } from './playbookRunRequestStore';
import { buildExecutionContext, editorSelection } from './executionContext';
import { startOstrel } from './startOstrel';

/** Runs a recipe on the active document (under `sessionId` when the caller knows it). */
export function runOstrelCommand(ostrelId: string, sessionId?: string | null): void {
  const recipe = useOstrelsUiStore.getState().getOstrel(ostrelId);
  if (recipe === undefined) {
    console.warn(`[AppLayout] Ostrel not found: ${ostrelId}`);
    return;
  }
  const filePath = useCurrentDocumentStore.getState().filePath;
  const documentId = sessionId ?? immediateSessionId(filePath);
  const context = documentId === null ? null : buildExecutionContext({ documentId })();
  if (documentId === null || context === null) {
    if (recipe.output.type === 'playbook_verdicts') {
      usePlaybookRunRequestStore.getState().requestRun({ ostrelItem: recipe, documentId: null, content: null, filePath: null, selectionText: null });
    } else {
      console.warn('[AppLayout] No document context for ostrel shortcut');
    }
    return;
  }
  void startOstrel(recipe, context, { documentId, filePath, selectionText: editorSelection(documentId) });
}

/** The handlers, shortcuts and menu entries of the catalogue's recipes, for the window's key handler. */
export function useOstrelCommands(): {
  readonly handlers: Readonly<Record<string, () => void>>;
  readonly shortcuts: Readonly<Record<string, string>>;
  readonly entries: readonly OstrelEntry[];
} {
  const { ostrels } = useOstrels();
  const shortcuts = useOstrelsUiStore(selectShortcuts);
  return useMemo(() => {
    const handlers: Record<string, () => void> = {};
    for (const recipe of ostrels) handlers[ostrelCommandId(recipe.id)] = () => runOstrelCommand(recipe.id);
    return { handlers, shortcuts, entries: ostrels.map((recipe) => ({ id: recipe.id, name: recipe.name })) };
  }, [ostrels, shortcuts]);
}
