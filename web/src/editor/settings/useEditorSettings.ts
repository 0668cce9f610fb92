// The editor settings hook, shared by the editor and the editor section of the settings window: the
// settings and the font options, a change of the fields it names, and a reload on every announced
// change.

import { useCallback, useEffect, useState } from 'react';
import { editorSettings as editorSettingsApi } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import type { EditorSettings, EditorSettingsChange } from './editorSettings';

export const EDITOR_SETTINGS_CHANGED_EVENT = 'editor-settings-changed';

export interface FontOption {
  readonly key: string;
  readonly label: string;
  readonly css: string;
}

export interface EditorSettingsHook {
  readonly settings: EditorSettings | null;
  readonly availableFonts: readonly FontOption[];
  readonly isLoading: boolean;
  /** True once the first load has ended, whether it succeeded or not. */
  readonly settled: boolean;
  readonly error: string | null;
  readonly reload: () => Promise<void>;
  /** Stores the fields `change` names; the others keep their stored values. */
  readonly update: (change: EditorSettingsChange) => Promise<void>;
}

/** The font options of the back end's answer: a list, or the prose and code lists of a record. */
export function fontOptions(answer: unknown): FontOption[] {
  if (Array.isArray(answer)) return answer as FontOption[];
  if (answer === null || typeof answer !== 'object') return [];
  const record = answer as { prose?: unknown; code?: unknown };
  return [...(Array.isArray(record.prose) ? record.prose : []), ...(Array.isArray(record.code) ? record.code : [])] as FontOption[];
}

export function useEditorSettings(): EditorSettingsHook {
  const [settings, setSettings] = useState<EditorSettings | null>(null);
  const [availableFonts, setFonts] = useState<readonly FontOption[]>([]);
  const [isLoading, setLoading] = useState(true);
  const [settled, setSettled] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const [loaded, fonts] = await Promise.all([editorSettingsApi.get(), editorSettingsApi.getAvailableFonts()]);
      setSettings(loaded !== null && typeof loaded === 'object' ? (loaded as EditorSettings) : null);
      setFonts(fontOptions(fonts));
      setError(null);
    } catch (failure) {
      console.warn('[useEditorSettings] Failed to load settings:', failure);
      setError(errorText(failure));
    } finally {
      setLoading(false);
      setSettled(true);
    }
  }, []);

  useEffect(() => {
    void reload();
    const onChanged = () => void reload();
    window.addEventListener(EDITOR_SETTINGS_CHANGED_EVENT, onChanged);
    return () => window.removeEventListener(EDITOR_SETTINGS_CHANGED_EVENT, onChanged);
  }, [reload]);

  const update = useCallback(
    async (change: EditorSettingsChange) => {
      try {
        await editorSettingsApi.update(change);
      } catch (failure) {
        setError(errorText(failure));
        throw failure;
      }
      await reload();
      window.dispatchEvent(new CustomEvent(EDITOR_SETTINGS_CHANGED_EVENT));
    },
    [reload],
  );

  return { settings, availableFonts, isLoading, settled, error, reload, update };
}
