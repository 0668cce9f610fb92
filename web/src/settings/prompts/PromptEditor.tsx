// The editor of one prompt: its system text (and user message, for prompts with one) in template
// fields, the placeholders that must stay, Save (which drops a customization edited back to the
// defaults), and Reset to default. Leaving with unsaved edits (by its back button or for another
// section of Settings) asks first.

import { useEffect, useState } from 'react';
import { TemplateField } from '../../components/TemplateField';
import { confirm } from '../../stores/dialogStore';
import { errorText } from '../../ipc/answer';
import { prompts as promptCommands } from '../../ipc/api';
import { useSettingsLeaveGuard } from '../../stores/settingsSections';
import { canSave, hasUserPart, placeholderToken, readPromptDetails, saveAction, startingTexts, type EditorTexts, type PromptDetails } from './promptRules';
import styles from '../Settings.module.css';
import local from './Prompts.module.css';

function Placeholders({ names, defaultText }: { readonly names: readonly string[]; readonly defaultText: string | null }) {
  if (names.length === 0) return null;
  return (
    <p className={styles.hint}>
      Required placeholders (the app fills these at runtime - keep them):{' '}
      {names.map((name) => (
        <code key={name} className={local.token}>
          {placeholderToken(name, defaultText)}
        </code>
      ))}
    </p>
  );
}

const askDiscardEdits = () =>
  confirm({ title: 'Discard changes?', message: 'Your edits to this prompt have not been saved.', confirmLabel: 'Discard', destructive: true });

export function PromptEditor({ id, onClose }: { readonly id: string; onClose(): void }) {
  const [details, setDetails] = useState<PromptDetails | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [start, setStart] = useState<EditorTexts>({ system: '', user: '' });
  const [texts, setTexts] = useState<EditorTexts>({ system: '', user: '' });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let alive = true;
    promptCommands.getDetails(id).then(
      (answer) => {
        if (!alive) return;
        const read = readPromptDetails(answer);
        if (read === null) {
          setLoadError('The prompt could not be read.');
          return;
        }
        setDetails(read);
        setStart(startingTexts(read));
        setTexts(startingTexts(read));
      },
      (failure: unknown) => alive && setLoadError(errorText(failure)),
    );
    return () => {
      alive = false;
    };
  }, [id]);

  const dirty = details !== null && canSave(details, start, texts, false);

  useSettingsLeaveGuard(dirty, askDiscardEdits);

  const back = async () => {
    if (dirty && !(await askDiscardEdits())) return;
    onClose();
  };

  const save = async () => {
    if (details === null) return;
    setSaving(true);
    setError(null);
    const action = saveAction(details, texts);
    try {
      if (action.kind === 'reset') await promptCommands.resetOverride(details.id);
      else await promptCommands.setOverride(details.id, action.system, action.user);
    } catch (failure) {
      setError(errorText(failure));
      setSaving(false);
      return;
    }
    setSaving(false);
    onClose();
  };

  const reset = async () => {
    if (details === null) return;
    const confirmed = await confirm({
      title: 'Reset to default?',
      message: `Remove your customization of "${details.id}"? The built-in prompt takes over immediately.`,
      confirmLabel: 'Reset',
      destructive: true,
    });
    if (!confirmed) return;
    try {
      await promptCommands.resetOverride(details.id);
    } catch (failure) {
      setError(errorText(failure));
      return;
    }
    onClose();
  };

  return (
    <div className={styles.group} data-testid="prompt-editor">
      <div className={local.editorHeader}>
        <button type="button" className={styles.button} onClick={() => void back()}>
          ← Prompts
        </button>
        <span className={local.promptName} title={id}>
          {details?.name ?? id}
        </span>
        {details !== null && (
          <button type="button" className={styles.button} disabled={!canSave(details, start, texts, saving)} onClick={() => void save()}>
            {saving ? 'Saving…' : 'Save'}
          </button>
        )}
      </div>
      {loadError !== null && <p className={styles.banner}>{loadError}</p>}
      {details === null && loadError === null && <p className={styles.hint}>Loading prompt…</p>}
      {details !== null && (
        <>
          {error !== null && <p className={styles.banner}>{error}</p>}
          {details.description !== '' && <p className={styles.hint}>{details.description}</p>}
          {hasUserPart(details) && <h3 className={styles.groupTitle}>System instructions</h3>}
          <Placeholders names={details.required_placeholders} defaultText={details.default_system} />
          <TemplateField aria-label={hasUserPart(details) ? 'System instructions' : 'System prompt'} value={texts.system} disabled={saving} onChange={(system) => setTexts((now) => ({ ...now, system }))} />
          {hasUserPart(details) && (
            <>
              <h3 className={styles.groupTitle}>User message</h3>
              <Placeholders names={details.required_user_placeholders} defaultText={details.default_user} />
              <TemplateField aria-label="User message" value={texts.user} disabled={saving} onChange={(user) => setTexts((now) => ({ ...now, user }))} />
            </>
          )}
          {details.is_customized && (
            <div>
              <button type="button" className={styles.button} onClick={() => void reset()}>
                Reset to default
              </button>
            </div>
          )}
        </>
      )}
    </div>
  );
}
