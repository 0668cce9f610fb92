// The "Advanced" group of the AI section: in local mode the context window, the idle unload and the
// graphics-card switch; then, while embeddings exist, clearing them.

import { useState } from 'react';
import { confirm } from '../../stores/dialogStore';
import { errorText } from '../../ipc/answer';
import { indexing } from '../../ipc/api';
import { isIdleUnloadOption, LOCAL_IDLE_UNLOAD_OPTIONS } from '../../ipc/localEngine';
import { useDocumentsStore } from '../../stores/documentsStore';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { embeddingBytes, formatBytes1024 } from './aiSectionRules';
import { ContextWindowControl } from './ContextWindowControl';
import { useIndexingFigures } from '../../stores/indexingStatsStore';
import styles from '../Settings.module.css';
import local from './AiSection.module.css';
import { nullable, readAnswer, shaped } from '../../ipc/answerReader';

export const CLEARED_MESSAGE_MS = 3000;
const IDLE_LABELS: Readonly<Record<number, string>> = { 0: 'Never', 5: '5 minutes', 15: '15 minutes', 30: '30 minutes', 60: '60 minutes' };

function IdleUnloadChoice() {
  const minutes = useAiSettingsStore((state) => state.localIdleUnloadMinutes);
  return (
    <div className={styles.group}>
      <label className={styles.label} htmlFor="ai-idle-unload">
        Unload local model after idle
      </label>
      <select
        id="ai-idle-unload"
        className={styles.select}
        value={minutes}
        onChange={(event) => {
          const choice = Number(event.target.value);
          if (isIdleUnloadOption(choice)) void useAiSettingsStore.getState().setLocalIdleUnloadMinutes(choice);
        }}
      >
        {LOCAL_IDLE_UNLOAD_OPTIONS.map((option) => (
          <option key={option} value={option}>
            {IDLE_LABELS[option]}
          </option>
        ))}
      </select>
      <p className={styles.hint}>
        Frees the model&apos;s memory after a period without questions. The next question loads it again, which takes a few seconds. Semantic search is not affected.
      </p>
    </div>
  );
}

function GpuSwitch() {
  const enabled = useAiSettingsStore((state) => state.localGpuAcceleration);
  return (
    <div className={styles.group}>
      <label className={styles.check}>
        <input type="checkbox" checked={enabled} onChange={(event) => void useAiSettingsStore.getState().setLocalGpuAcceleration(event.target.checked)} />
        GPU acceleration (experimental)
      </label>
      <p className={styles.hint}>
        Runs local models on your graphics card through Vulkan. Faster on a capable card, but a card with too little memory can stop the engine while a model loads. Off keeps everything on the processor.
      </p>
    </div>
  );
}

function ClearEmbeddings() {
  const chunks = useIndexingFigures((state) => state.embeddedChunks);
  const dimensions = useIndexingFigures((state) => state.modelDimensions);
  const [clearing, setClearing] = useState(false);
  const [message, setMessage] = useState<{ text: string; failed: boolean } | null>(null);
  const size = formatBytes1024(embeddingBytes(chunks, dimensions));

  const clear = async () => {
    const confirmed = await confirm({
      title: 'Clear all embeddings?',
      message: `This will remove all ${chunks} embeddings. Documents remain unchanged. You can regenerate embeddings by re-enabling indexing.`,
      confirmLabel: 'Clear',
      destructive: true,
    });
    if (!confirmed) return;
    setClearing(true);
    setMessage(null);
    try {
      const answer = readAnswer('clear_all_embeddings', await indexing.clearAllEmbeddings(), nullable(shaped<{ embeddingsCleared?: unknown }>()));
      const cleared = typeof answer?.embeddingsCleared === 'number' ? answer.embeddingsCleared : 0;
      setMessage({ text: `Cleared ${cleared} embeddings`, failed: false });
      setTimeout(() => setMessage((current) => (current?.failed === false ? null : current)), CLEARED_MESSAGE_MS);
      await Promise.all([useIndexingFigures.getState().load(), useDocumentsStore.getState().fetchDocuments()]);
    } catch (error) {
      // Told to the user as well: a silent failure would leave them thinking the data is gone.
      console.error('Failed to clear embeddings:', error);
      setMessage({ text: `Failed to clear embeddings: ${errorText(error)}`, failed: true });
    } finally {
      setClearing(false);
    }
  };

  return (
    <div className={styles.group}>
      <div>
        <button type="button" className={styles.button} disabled={clearing} onClick={() => void clear()}>
          {clearing ? 'Clearing...' : `Clear all embeddings (~${size})`}
        </button>
      </div>
      <p className={styles.hint}>Removes all semantic search data. Documents remain unchanged.</p>
      {message !== null && <p className={message.failed ? local.errorText : local.successText}>{message.text}</p>}
    </div>
  );
}

export function AdvancedGroup({ localMode }: { readonly localMode: boolean }) {
  const hasEmbeddings = useIndexingFigures((state) => state.embeddedChunks > 0);
  if (!localMode && !hasEmbeddings) return null;
  return (
    <details className={local.advanced}>
      <summary>Advanced</summary>
      {localMode && (
        <>
          <ContextWindowControl />
          <IdleUnloadChoice />
          <GpuSwitch />
        </>
      )}
      {hasEmbeddings && <ClearEmbeddings />}
    </details>
  );
}
