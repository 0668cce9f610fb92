// The context window of the local chat model: Auto, or Manual with a slider and the recommended
// size as a dot on its track. Every change is saved at once; the engine applies it 600 ms after the
// last change, or at once when the control goes away with a change still waiting.

import { useEffect, useRef } from 'react';
import { localEngine } from '../../ipc/api';
import { contextLabel } from '../../ipc/localEngine';
import { useEngineStatusStore } from '../../statusBar/api';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { contextSliderRange, engineTargetModel, recommendationDotLeft, recommendationFor, sliderValue } from './aiSectionRules';
import styles from '../Settings.module.css';
import local from './AiSection.module.css';

export const CONTEXT_APPLY_DELAY_MS = 600;

function applyContextWindow(): void {
  localEngine.applyContextWindow().catch((error: unknown) => console.error('Failed to apply context window:', error));
}

/** The engine's apply, sent once the changes rest; a change still waiting is sent when the control goes. */
function useDeferredApply(): () => void {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) {
        clearTimeout(timer.current);
        applyContextWindow();
      }
    },
    [],
  );
  return () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      applyContextWindow();
    }, CONTEXT_APPLY_DELAY_MS);
  };
}

export function ContextWindowControl() {
  const status = useEngineStatusStore((state) => state.status);
  const chosen = useAiSettingsStore((state) => state.localChatModel);
  const mode = useAiSettingsStore((state) => state.localContextWindowMode);
  const stored = useAiSettingsStore((state) => state.localContextWindowValue);
  const scheduleApply = useDeferredApply();

  const model = engineTargetModel(status, chosen);
  const recommendation = recommendationFor(model);
  const range = contextSliderRange(model);
  const recommended = recommendation?.ctx ?? null;

  const setAuto = () => {
    const settings = useAiSettingsStore.getState();
    void settings.setLocalContextWindowMode('auto');
    void settings.setLocalContextWindowValue(0);
    scheduleApply();
  };
  const setManual = () => {
    const settings = useAiSettingsStore.getState();
    void settings.setLocalContextWindowMode('manual');
    void settings.setLocalContextWindowValue(stored > 0 ? stored : (recommended ?? range.min));
    scheduleApply();
  };
  const setTokens = (tokens: number) => {
    void useAiSettingsStore.getState().setLocalContextWindowValue(tokens);
    scheduleApply();
  };

  const value = sliderValue(stored, range, recommended);
  const onRecommended = recommended !== null && value === recommended;
  const dot = recommended === null ? null : recommendationDotLeft(recommended, range);

  return (
    <div className={styles.group} data-testid="context-window">
      <span className={styles.label}>Context Window</span>
      <div role="group" aria-label="Context Window" className={local.statusLine}>
        <button type="button" className={styles.button} aria-pressed={mode === 'auto'} onClick={setAuto}>
          Auto
        </button>
        <button type="button" className={styles.button} aria-pressed={mode === 'manual'} onClick={setManual}>
          Manual
        </button>
      </div>
      {mode === 'manual' ? (
        <>
          <div className={local.sliderBox}>
            <input
              type="range"
              aria-label="Context window in tokens"
              min={range.min}
              max={range.max}
              step={range.step}
              value={value}
              onChange={(event) => setTokens(Number(event.target.value))}
            />
            {dot !== null && recommendation !== null && (
              <button
                type="button"
                className={local.recommendDot}
                style={{ left: `calc(${dot.share * 100}% + ${dot.correctionPx}px)` }}
                title={onRecommended ? undefined : `Reset to optimal (${recommendation.label})`}
                aria-label={`Reset to optimal (${recommendation.label})`}
                onClick={setAuto}
              />
            )}
          </div>
          <p className={styles.hint} data-testid="context-window-value">
            {value.toLocaleString('en-US')} tokens ({contextLabel(value)}) ·{' '}
            {onRecommended ? 'On the recommended size — drag to override' : 'Manual override — click the dot to reset to optimal'}
          </p>
        </>
      ) : (
        <p className={styles.hint}>
          The engine picks a context window sized to the model and this computer&apos;s memory
          {recommendation !== null && ` (~${recommendation.label} for ${model?.display_name ?? 'this model'})`}.
        </p>
      )}
    </div>
  );
}
