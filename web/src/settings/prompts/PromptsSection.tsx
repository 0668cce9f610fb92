// The Prompts section: the system prompts in two groups, each by its name and what it is for, with
// their customized dots, the notices of an ignored overlay file, "Restore all defaults", and the
// editor of one prompt. A prompt's id, the name the program knows it by, is its tooltip.

import { useCallback, useEffect, useState } from 'react';
import { ScrollingText } from '../../components/ScrollingText';
import { confirm } from '../../stores/dialogStore';
import { errorText } from '../../ipc/answer';
import { prompts as promptCommands } from '../../ipc/api';
import { PromptEditor } from './PromptEditor';
import { groupPrompts, readOverlayState, readPromptList, type OverlayState, type PromptEntry } from './promptRules';
import styles from '../Settings.module.css';
import local from './Prompts.module.css';

const OVERLAY_NOTICES: Partial<Record<OverlayState, string>> = {
  legacy: 'Your prompts file is from an older version of Ostrel and is being ignored. Restore all defaults will archive it.',
  invalid: 'Your prompts file could not be read and is being ignored. Restore all defaults will archive it.',
};

export function PromptsSection() {
  const [list, setList] = useState<PromptEntry[]>([]);
  const [overlay, setOverlay] = useState<OverlayState>('none');
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);

  const load = useCallback(async () => {
    try {
      const [answer, state] = await Promise.all([promptCommands.list(), promptCommands.overlayState()]);
      setList(readPromptList(answer));
      setOverlay(readOverlayState(state));
      setError(null);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setLoaded(true);
    }
  }, []);
  useEffect(() => void load(), [load]);

  const restoreAll = async () => {
    const confirmed = await confirm({
      title: 'Restore all defaults?',
      message: 'Remove ALL your prompt customizations? Every prompt returns to the built-in default. This cannot be undone.',
      confirmLabel: 'Restore all',
      destructive: true,
    });
    if (!confirmed) return;
    try {
      await promptCommands.restoreDefaults();
    } catch (failure) {
      console.error('[PromptsSection] restore all failed:', failure);
      setError(errorText(failure));
      return;
    }
    await load();
  };

  if (editing !== null)
    return (
      <PromptEditor
        id={editing}
        onClose={() => {
          setEditing(null);
          void load();
        }}
      />
    );

  const customized = list.some((prompt) => prompt.is_customized);
  const notice = OVERLAY_NOTICES[overlay];
  return (
    <div className={styles.group} data-testid="prompts-section">
      <div className={styles.headerRow}>
        <p className={styles.hint}>
          System prompts drive Ostrel&apos;s AI features. The built-in defaults update with every release; a prompt you edit here is kept as your override and survives updates - reset it any time to get the current default back.
        </p>
        {(customized || notice !== undefined) && (
          <button type="button" className={styles.button} onClick={() => void restoreAll()}>
            Restore all defaults
          </button>
        )}
      </div>
      {notice !== undefined && <p className={local.notice}>{notice}</p>}
      {error !== null && <p className={styles.banner}>{error}</p>}
      {!loaded && list.length === 0 && <p className={styles.hint}>Loading prompts…</p>}
      {groupPrompts(list).map((group) => (
        <section key={group.title} aria-label={group.title}>
          <h3 className={styles.groupTitle}>{group.title}</h3>
          {group.prompts.map((prompt) => (
            <button
              type="button"
              key={prompt.id}
              className={local.promptRow}
              aria-label={`Edit prompt ${prompt.name}${prompt.is_customized ? ' (customized)' : ''}`}
              onClick={() => setEditing(prompt.id)}
            >
              <span className={local.promptName} title={prompt.id}>
                {prompt.name}
              </span>
              {prompt.is_customized && <span className={local.customDot} title="Customized - won't receive app updates" aria-hidden="true" />}
              <ScrollingText text={prompt.description} className={local.description} />
            </button>
          ))}
        </section>
      ))}
    </div>
  );
}
