// The activity line at the right of the status bar: engine and indexing items, one at a time,
// moving to the next every 4 seconds; a newly appearing item is shown at once.

import { useEffect, useMemo, useRef, useState } from 'react';
import { Icon } from '../components/Icon';
import { ScrollingText } from '../components/ScrollingText';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { openSettings } from '../stores/openSettings';
import { activityItems, ENGINE_ASLEEP_FLASH_MS, ENGINE_READY_FLASH_MS, INDEX_DONE_FLASH_MS, indexAfterChange, indexingBusy, ROTATE_MS, type ActivityItem } from './activityItems';
import { useEngineStatusStore } from './engineStatusReader';
import { useFallTime, useFlash } from './useFlash';
import { useIndexingFigures } from './useIndexingFigures';
import styles from './StatusBar.module.css';

function useActivityItems(): ActivityItem[] {
  const mode = useAiSettingsStore((state) => state.llmMode);
  const indexingEnabled = useAiSettingsStore((state) => state.indexingEnabled);
  const reader = useEngineStatusStore();
  const figures = useIndexingFigures();
  const busy = indexingEnabled && indexingBusy({ queuePending: figures.pending, queueProcessing: figures.processing, progressProcessing: figures.progressProcessing });
  const engineReadyFlash = useFlash(reader.readyAt, ENGINE_READY_FLASH_MS);
  const asleepFlash = useFlash(reader.asleepAt, ENGINE_ASLEEP_FLASH_MS);
  const indexDoneFlash = useFlash(useFallTime(busy), INDEX_DONE_FLASH_MS);
  return activityItems({
    mode,
    engine: reader.status,
    startingModel: reader.startingModel,
    indexingEnabled,
    queuePending: figures.pending,
    queueProcessing: figures.processing,
    progressProcessing: figures.progressProcessing,
    engineReadyFlash,
    indexDoneFlash,
    asleepModel: reader.asleepModel,
    asleepFlash,
  });
}

const TONE_MARK: Readonly<Record<ActivityItem['tone'], 'spinner' | 'dot' | 'check' | null>> = { activity: 'spinner', error: 'dot', success: 'check', info: null };

export function ActivityLine() {
  const mode = useAiSettingsStore((state) => state.llmMode);
  const items = useActivityItems();
  const keys = items.map((item) => item.key).join('|');
  const previousKeys = useRef<string[]>([]);
  const [index, setIndex] = useState(0);

  // Only a change of the set of items moves the line, not a new text of the same item.
  useEffect(() => {
    setIndex(indexAfterChange(previousKeys.current, items));
    previousKeys.current = items.map((item) => item.key);
  }, [keys]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (items.length < 2) return undefined;
    const timer = setInterval(() => setIndex((shown) => (shown + 1) % items.length), ROTATE_MS);
    return () => clearInterval(timer);
  }, [keys, items.length]);

  const item = items[index] ?? items[0];
  const title = useMemo(
    () => (item === undefined ? '' : [item.detail, mode === 'local' ? 'Running locally, nothing leaves this device.' : null, 'Click to open AI settings.'].filter(Boolean).join('\n')),
    [item, mode],
  );
  if (item === undefined) return null;
  const mark = TONE_MARK[item.tone];
  return (
    <button type="button" className={styles.activity} data-testid="activity-line" data-key={item.key} data-tone={item.tone} title={title} onClick={() => openSettings('ai')}>
      {mark === 'spinner' && <span className={styles.spinner} aria-hidden="true" />}
      {mark === 'dot' && <span className={styles.dot} aria-hidden="true" />}
      {mark === 'check' && <Icon name="check" size={12} tint />}
      <ScrollingText text={item.text} className={styles.activityText} />
    </button>
  );
}
