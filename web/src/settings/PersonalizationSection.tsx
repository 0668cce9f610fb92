// The Personalization section: the user's own instructions for the AI, read each time the section
// opens and saved trimmed.

import { useEffect, useState } from 'react';
import { settings } from '../ipc/api';
import { errorText } from '../ipc/answer';
import { SETTING_KEYS } from '../ipc/storedSettings';
import styles from './Settings.module.css';

export const USER_INSTRUCTIONS_KEY = SETTING_KEYS.userInstructions;
export const USER_INSTRUCTIONS_LIMIT = 8000;
export const LONG_INSTRUCTIONS_FROM = 2000;

export function PersonalizationSection() {
  const [saved, setSaved] = useState<string | null>(null);
  const [text, setText] = useState('');
  const [loadError, setLoadError] = useState<string | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let alive = true;
    settings.get(USER_INSTRUCTIONS_KEY).then(
      (value) => {
        if (!alive) return;
        const loaded = typeof value === 'string' ? value : '';
        setSaved(loaded);
        setText(loaded);
      },
      (error: unknown) => alive && setLoadError(errorText(error)),
    );
    return () => {
      alive = false;
    };
  }, []);

  const save = async () => {
    const trimmed = text.trim();
    setSaving(true);
    setSaveError(null);
    try {
      await settings.set(USER_INSTRUCTIONS_KEY, trimmed);
      setSaved(trimmed);
      setText(trimmed);
    } catch (error) {
      setSaveError(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  const loaded = saved !== null && loadError === null;
  return (
    <div className={styles.group}>
      <div className={styles.headerRow}>
        <p className={styles.hint}>Tell the AI about yourself and how it should respond - applies to every chat. App rules take precedence when they conflict.</p>
        <button type="button" className={styles.button} disabled={!loaded || saving || text === saved} onClick={() => void save()}>
          {saving ? 'Saving…' : 'Save'}
        </button>
      </div>
      {(loadError ?? saveError) !== null && <p className={styles.banner}>{loadError ?? saveError}</p>}
      <textarea
        className={styles.textarea}
        aria-label="Personal AI instructions"
        rows={10}
        maxLength={USER_INSTRUCTIONS_LIMIT}
        placeholder={'e.g. "I\'m a contract lawyer. Keep answers concise and cite the exact clause you rely on."'}
        disabled={!loaded}
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      {text.length > LONG_INSTRUCTIONS_FROM && <p className={styles.hint}>Long instructions eat into the context window of small local models.</p>}
    </div>
  );
}
