// The editor of one template: name, description, the format of new documents and the text, with the
// placeholders rail (documents) or the playbook's format check (playbooks). A save sends the
// modification time the editor loaded, so a file changed on disk meanwhile is never overwritten:
// the editor shows the conflict and offers to reload the file.

import { useCallback, useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { TemplateField, type TemplateFieldHandle } from '../components/TemplateField';
import { confirm } from '../stores/dialogStore';
import { documentTemplates } from '../ipc/api';
import { errorText } from '../ipc/answer';
import { revealInFinder } from '../ipc/files';
import { REVEAL_ACTION_LABEL, REVEAL_FAILED_TEXT } from '../files/platform';
import { useDocumentsStore } from '../stores/documentsStore';
import { useSettingsLeaveGuard } from '../stores/settingsSections';
import { actionErrorText, isDirty, OUTPUT_LABELS, saveUpdate, workingCopyOf, type WorkingCopy } from './libraryRules';
import { PlaceholdersRail } from './PlaceholdersRail';
import { PlaybookStatus } from './PlaybookStatus';
import { useTemplateLibraryStore } from './templateLibraryStore';
import { readTemplateDetail, type TemplateDetail, type TemplateOutput } from './templateTypes';
import styles from './TemplateLibrary.module.css';

export const CONFLICT_TEXT = 'This template changed on disk since you opened it.';
const SAVED_MARK_MS = 2000;

const askDiscard = () => confirm({ title: 'Discard changes?', message: 'Your changes to this template are not saved.', confirmLabel: 'Discard', destructive: true });
const askReload = () => confirm({ title: 'Reload from disk?', message: 'Your unsaved changes here are replaced by the file on disk.', confirmLabel: 'Reload', destructive: true });

async function fetchTemplate(id: string): Promise<TemplateDetail> {
  const template = readTemplateDetail(await documentTemplates.get(id));
  if (template === null) throw new Error("Ostrel's answer could not be read.");
  return template;
}

export interface TemplateEditorProps {
  readonly id: string;
  onClose(): void;
  /** Opens another template (a copy just made) in the editor. */
  onOpen(id: string): void;
}

export function TemplateEditor({ id, onClose, onOpen }: TemplateEditorProps) {
  const [template, setTemplate] = useState<TemplateDetail | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [copy, setCopy] = useState<WorkingCopy | null>(null);
  const [saving, setSaving] = useState(false);
  const [savedMark, setSavedMark] = useState(false);
  const [conflict, setConflict] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const copyRef = useRef(copy);
  copyRef.current = copy;
  const field = useRef<TemplateFieldHandle | null>(null);

  const show = useCallback((loaded: TemplateDetail) => {
    setTemplate(loaded);
    setCopy(workingCopyOf(loaded));
  }, []);

  useEffect(() => {
    let alive = true;
    setTemplate(null);
    setCopy(null);
    setLoadError(null);
    setConflict(false);
    setError(null);
    fetchTemplate(id).then(
      (loaded) => alive && show(loaded),
      (failure: unknown) => alive && setLoadError(actionErrorText(failure)),
    );
    return () => {
      alive = false;
    };
  }, [id, show]);

  useEffect(() => {
    if (!savedMark) return undefined;
    const timer = window.setTimeout(() => setSavedMark(false), SAVED_MARK_MS);
    return () => window.clearTimeout(timer);
  }, [savedMark]);

  const dirty = template !== null && copy !== null && isDirty(copy, template);
  useSettingsLeaveGuard(dirty, askDiscard);

  const back = async () => {
    if (dirty && !(await askDiscard())) return;
    onClose();
  };

  const change = (patch: Partial<WorkingCopy>) => {
    setSavedMark(false);
    setCopy((current) => (current === null ? current : { ...current, ...patch }));
  };

  const save = async () => {
    if (template === null || copy === null) return;
    const sent = copy;
    setSaving(true);
    setError(null);
    try {
      const saved = await useTemplateLibraryStore.getState().save(template.id, saveUpdate(sent, template.kind), template.modified_ms);
      setTemplate(saved);
      if (copyRef.current === sent) setCopy(workingCopyOf(saved));
      setSavedMark(true);
    } catch (failure) {
      const text = actionErrorText(failure);
      if (text.includes('changed on disk')) setConflict(true);
      else setError(text);
    } finally {
      setSaving(false);
    }
  };

  const reload = async () => {
    if (dirty && !(await askReload())) return;
    try {
      show(await fetchTemplate(id));
      setConflict(false);
      setError(null);
    } catch (failure) {
      setError(actionErrorText(failure));
    }
  };

  const duplicateToEdit = async () => {
    if (template === null) return;
    try {
      const duplicated = await useTemplateLibraryStore.getState().duplicate(template.id);
      onOpen(duplicated.id);
    } catch (failure) {
      toast.error(actionErrorText(failure));
    }
  };

  const reveal = () => {
    if (template === null) return;
    revealInFinder(template.path).catch((failure: unknown) => toast.error(REVEAL_FAILED_TEXT, { description: errorText(failure) }));
  };

  if (template === null || copy === null) {
    return (
      <div className={styles.section} data-testid="template-editor">
        <div className={styles.editorHeader}>
          <button type="button" className={styles.button} onClick={onClose}>
            ← Document Templates
          </button>
        </div>
        {loadError !== null ? <p className={styles.banner}>{loadError}</p> : <p className={styles.hint}>Loading template…</p>}
      </div>
    );
  }

  const builtin = template.builtin;
  const playbook = template.kind === 'playbook';
  const saveLabel = saving ? 'Saving…' : savedMark && !dirty ? 'Saved ✓' : 'Save';
  return (
    <div className={styles.section} data-testid="template-editor">
      <div className={styles.editorHeader}>
        <button type="button" className={styles.button} onClick={() => void back()}>
          ← Document Templates
        </button>
        <span className={styles.editorName}>{template.name}</span>
        <button type="button" className={styles.button} onClick={reveal}>
          {REVEAL_ACTION_LABEL}
        </button>
        {!builtin && (
          <button
            type="button"
            className={styles.button}
            disabled={dirty || saving}
            title={dirty ? 'Save your changes first.' : 'Open this file as an editor tab, with the full editor.'}
            onClick={() => useDocumentsStore.getState().selectDocument(template.path)}
          >
            Edit in editor
          </button>
        )}
        {builtin ? (
          <button type="button" className={styles.button} onClick={() => void duplicateToEdit()}>
            Duplicate to edit
          </button>
        ) : (
          <button type="button" className={styles.button} disabled={saving || !dirty || copy.name.trim() === '' || template.metadata_error} onClick={() => void save()}>
            {saveLabel}
          </button>
        )}
      </div>
      {builtin && <p className={styles.notice}>A built-in template can&apos;t be changed. Duplicate it to make your own.</p>}
      {template.metadata_error && (
        <p className={styles.notice}>The properties at the top of this file can&apos;t be read. Edit the file in the editor to fix them before you save here.</p>
      )}
      {conflict && (
        <p className={styles.banner} role="alert">
          {CONFLICT_TEXT}{' '}
          <button type="button" className={styles.button} onClick={() => void reload()}>
            Reload
          </button>
        </p>
      )}
      {error !== null && <p className={styles.banner}>{error}</p>}
      <label className={styles.field}>
        <span className={styles.label}>Name</span>
        <input className={styles.input} value={copy.name} readOnly={builtin} onChange={(event) => change({ name: event.target.value })} />
      </label>
      <label className={styles.field}>
        <span className={styles.label}>Description</span>
        <input className={styles.input} value={copy.description} readOnly={builtin} onChange={(event) => change({ description: event.target.value })} />
      </label>
      {!playbook && (
        <label className={styles.field}>
          <span className={styles.label}>New documents as</span>
          {builtin ? (
            <span>{OUTPUT_LABELS[copy.output]}</span>
          ) : (
            <select className={styles.input} value={copy.output} onChange={(event) => change({ output: event.target.value as TemplateOutput })}>
              {(Object.keys(OUTPUT_LABELS) as TemplateOutput[]).map((output) => (
                <option key={output} value={output}>
                  {OUTPUT_LABELS[output]}
                </option>
              ))}
            </select>
          )}
        </label>
      )}
      {playbook && <PlaybookStatus path={template.path} modifiedMs={template.modified_ms} />}
      <div className={playbook ? undefined : styles.bodyWithRail}>
        <div className={styles.bodyField}>
          <TemplateField
            ref={field}
            aria-label={playbook ? 'Playbook text' : 'Template text'}
            placeholder={playbook ? '# Playbook: …' : 'Write the document. Use {{CLIENT_NAME}} where a value goes.'}
            value={copy.body}
            disabled={builtin}
            onChange={(body) => change({ body })}
          />
        </div>
        {!playbook && <PlaceholdersRail body={copy.body} editable={!builtin} onInsert={(token) => field.current?.insertAtCursor(token)} />}
      </div>
    </div>
  );
}
