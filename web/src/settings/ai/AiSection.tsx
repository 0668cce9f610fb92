// The AI section of Settings: local or cloud inference, the local engine's panel (or the cloud's
// sign-in hint), semantic search, and the advanced engine and index controls.

import { useEffect } from 'react';
import { SegmentedControl } from '../../components/SegmentedControl';
import { useAuthStore } from '../../auth/api';
import { hasInstalledRole } from '../../stores/modelsRecords';
import { useModelsStore } from '../../stores/modelsStore';
import { openSettings } from '../../stores/openSettings';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { AdvancedGroup } from './AdvancedGroup';
import { EnginePanel } from './EnginePanel';
import { useIndexingFigures } from '../../stores/indexingStatsStore';
import { SemanticSearchBlock, switchIndexing } from './SemanticSearchBlock';
import styles from '../Settings.module.css';
import local from './AiSection.module.css';

const MODE_OPTIONS = [
  { value: 'local', label: 'Local' },
  { value: 'cloud', label: 'Cloud' },
] as const;

/** Back from the Models section with an embedding model installed: the switch-on the user asked for. */
function usePendingSemanticEnable(): void {
  useEffect(() => {
    let alive = true;
    void (async () => {
      await useModelsStore.getState().loadStorage();
      const models = useModelsStore.getState();
      if (alive && models.pendingSemanticEnable && hasInstalledRole(models.storage, 'embedding')) await switchIndexing(true);
    })();
    return () => {
      alive = false;
    };
  }, []);
}

export function AiSection() {
  const mode = useAiSettingsStore((state) => state.llmMode);
  const signedIn = useAuthStore((state) => state.session !== null);
  usePendingSemanticEnable();
  useEffect(() => void useIndexingFigures.getState().load(), []);

  return (
    <div data-testid="ai-section">
      <div className={styles.group}>
        <h2 className={local.sectionHeading}>Inference</h2>
        <p className={styles.hint}>Choose your trust level.</p>
        <SegmentedControl aria-label="Inference" options={MODE_OPTIONS} value={mode} onChange={(value) => void useAiSettingsStore.getState().setLLMMode(value)} />
        <p className={styles.hint}>
          {mode === 'local'
            ? 'Nothing leaves this computer. Free, runs on the built-in engine.'
            : 'Chat and analyses send your prompts and document content to Ostrel’s servers. Semantic search always stays local.'}
        </p>
      </div>
      {mode === 'local' ? (
        <EnginePanel />
      ) : (
        !signedIn && (
          <div className={styles.group}>
            <p className={styles.hint}>Cloud AI runs your analyses on Ostrel&apos;s servers — no downloads, fast results on large documents. Sign in to get started.</p>
            <div>
              <button type="button" className={styles.button} onClick={() => openSettings('account')}>
                Sign in
              </button>
            </div>
          </div>
        )
      )}
      <SemanticSearchBlock />
      <AdvancedGroup localMode={mode === 'local'} />
    </div>
  );
}
