// The note at the top of a local-mode chat when the chosen model is known not to use tools: the
// running model's capabilities say so, or, while no model runs, the chosen model's catalogue entry.

import { useEffect, useState } from 'react';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { useAuthStore } from '../../auth/api';
import { openSignInDialog } from '../../auth/api';
import { localEngine } from '../../ipc/api';
import { useModelsStore } from '../../stores/modelsStore';
import type { CuratedModel } from '../../stores/modelsRecords';
import { openSettings } from '../../stores/openSettings';
import styles from '../Chat.module.css';

/** What the engine status says of the running model; `supportsTools` is null while none runs. */
export interface RunningModelTools {
  readonly supportsTools: boolean | null;
  readonly name: string | null;
}

export function readRunningModelTools(answer: unknown): RunningModelTools {
  const record = answer as { capabilities?: { supports_tools?: unknown } | null; current_model?: { display_name?: unknown } | null } | null;
  const supports = record?.capabilities?.supports_tools;
  const name = record?.current_model?.display_name;
  return { supportsTools: typeof supports === 'boolean' ? supports : null, name: typeof name === 'string' && name !== '' ? name : null };
}

/**
 * The model the note names when it shows: a display name, null for "This model", undefined for no note.
 * The running model decides when its capabilities are known; else the chosen model's catalogue entry.
 */
export function toolsNoteModel(running: RunningModelTools, chosenModelId: string | null, catalogue: readonly CuratedModel[]): string | null | undefined {
  if (running.supportsTools !== null) return running.supportsTools ? undefined : running.name;
  const entry = chosenModelId === null ? undefined : catalogue.find((model) => model.id === chosenModelId);
  return entry?.supports_tools === false ? entry.display_name : undefined;
}

export function ToolsNote({ documentId }: { readonly documentId: string }) {
  const mode = useAiSettingsStore((state) => state.llmMode);
  const chosen = useAiSettingsStore((state) => state.localChatModel);
  const catalogue = useModelsStore((state) => state.catalogue);
  const signedIn = useAuthStore((state) => state.user !== null);
  const [running, setRunning] = useState<RunningModelTools | null>(null);
  useEffect(() => {
    setRunning(null);
    if (mode !== 'local') return undefined;
    let current = true;
    localEngine.status().then(
      (answer) => {
        if (current) setRunning(readRunningModelTools(answer));
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [mode, documentId, chosen]);
  const needsCatalogue = mode === 'local' && running !== null && running.supportsTools === null && chosen !== null && catalogue.length === 0;
  useEffect(() => {
    if (needsCatalogue) void useModelsStore.getState().loadCatalogue();
  }, [needsCatalogue]);

  const modelName = mode !== 'local' || running === null ? undefined : toolsNoteModel(running, chosen, catalogue);
  if (modelName === undefined) return null;
  return (
    <div className={styles.toolsNote} data-testid="tools-note">
      <p>{modelName ?? 'This model'} reads the open document, but can&apos;t edit it or search your workspace.</p>
      <div className={styles.cardActions}>
        <button type="button" className={styles.secondaryButton} title="Switch to a tool-capable local model" onClick={() => openSettings('models')}>
          Switch model
        </button>
        <button
          type="button"
          className={styles.secondaryButton}
          title="Run chat on Cloud (searches the workspace)"
          onClick={() => (signedIn ? void useAiSettingsStore.getState().setLLMMode('cloud') : openSignInDialog())}
        >
          Use Cloud
        </button>
      </div>
    </div>
  );
}
