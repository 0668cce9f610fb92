// The editor of a custom recipe: its fields, variables and template on a working copy that only
// Save writes. Save asks the back end to validate the copy first and lists every problem by its
// path; a save that renames the recipe (a new name gives a new id) follows the new id.

import { useEffect, useMemo, useRef, useState } from 'react';
import { TemplateField, type TemplateFieldHandle } from '../../components/TemplateField';
import { confirm } from '../../stores/dialogStore';
import { ostrels as ostrelsApi } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { useSettingsLeaveGuard } from '../../stores/settingsSections';
import { ensureAiAvailable } from '../../statusBar/api';
import { Icon } from '../../components/Icon';
import { useOstrelsUiStore, type OstrelItem } from '../catalogue';
import type { OutputType } from '../../ostrelResults/api';
import { GeneratePopover } from './GeneratePopover';
import { IconPicker } from './IconPicker';
import { pickerIconFor } from './iconPickerModel';
import { resultContract } from './resultContracts';
import { TokenPalette } from './TokenPalette';
import { VariablesEditor } from './VariablesEditor';
import {
  CATEGORIES,
  isChanged,
  maxTokensValue,
  MAX_TOKENS_LIMIT,
  OUTPUT_TYPES,
  PLAYBOOK_OUTPUT,
  recipeOf,
  withOutputType,
  withParams,
  withRecipe,
  withUi,
  withVariables,
  workingCopyOf,
  type WorkingCopy,
} from './workingCopy';
import styles from './RecipeEditor.module.css';

export interface RecipeEditorProps {
  readonly ostrelId: string;
  onClose(): void;
  onRename(newId: string): void;
  /** Told while a save runs, so that the recipe briefly missing under its old id is no reason to leave. */
  onSavingChange?(saving: boolean): void;
}

interface ValidationIssue {
  readonly path: string;
  readonly message: string;
}

const SAVED_MS = 2000;

const asIssues = (answer: unknown): ValidationIssue[] =>
  Array.isArray(answer) ? answer.map((issue: { path?: unknown; message?: unknown }) => ({ path: String(issue.path ?? ''), message: String(issue.message ?? '') })) : [];

/** For each picker icon, the names of the recipes other than `ownId` that show it. */
function iconUsers(recipes: ReadonlyMap<string, OstrelItem>, ownId: string): Map<string, string[]> {
  const users = new Map<string, string[]>();
  for (const recipe of recipes.values()) {
    if (recipe.id === ownId) continue;
    const icon = pickerIconFor(recipe.ui?.icon ?? recipe.id);
    if (icon !== null) users.set(icon, [...(users.get(icon) ?? []), recipe.name]);
  }
  return users;
}

function useOffersPlaybook(): boolean {
  const [offered, setOffered] = useState(false);
  useEffect(() => {
    let live = true;
    ostrelsApi
      .getOutputTypes()
      .then((types) => {
        if (live && Array.isArray(types)) setOffered(types.includes('playbook_verdicts'));
      })
      .catch(() => undefined); // without the list the editor offers the usual types
    return () => {
      live = false;
    };
  }, []);
  return offered;
}

const askDiscardChanges = () =>
  confirm({ title: 'Discard changes?', message: 'Your changes to this Ostrel have not been saved and will be lost.', confirmLabel: 'Discard', destructive: true });

export function RecipeEditor({ ostrelId, onClose, onRename, onSavingChange }: RecipeEditorProps) {
  const recipe = useOstrelsUiStore((state) => state.ostrels.get(ostrelId));
  const recipes = useOstrelsUiStore((state) => state.ostrels);
  const loaded = useOstrelsUiStore((state) => state.ostrelsLoaded);
  const [copy, setCopy] = useState<WorkingCopy | null>(() => (recipe === undefined ? null : workingCopyOf(recipe)));
  const [baseline, setBaseline] = useState<WorkingCopy | null>(copy);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const [generating, setGenerating] = useState(false);
  const [generateAnchor, setGenerateAnchor] = useState<HTMLElement | null>(null);
  const [maxTokensText, setMaxTokensText] = useState(() => String(recipe?.params?.max_tokens ?? ''));
  const template = useRef<TemplateFieldHandle | null>(null);
  const savedTimer = useRef<number | null>(null);
  const offersPlaybook = useOffersPlaybook();

  // Another recipe (not the one a rename moved to) gets a fresh working copy.
  if (recipe !== undefined && (copy === null || copy.recipe.id !== ostrelId)) {
    const fresh = workingCopyOf(recipe);
    setCopy(fresh);
    setBaseline(fresh);
    setMaxTokensText(String(recipe.params?.max_tokens ?? ''));
  }

  useEffect(() => () => {
    if (savedTimer.current !== null) window.clearTimeout(savedTimer.current);
  }, []);

  const usedBy = useMemo(() => iconUsers(recipes, ostrelId), [recipes, ostrelId]);

  const unsaved = copy !== null && baseline !== null && isChanged(copy, baseline);
  useSettingsLeaveGuard(unsaved, askDiscardChanges);

  const back = async () => {
    if (unsaved && !(await askDiscardChanges())) return;
    onClose();
  };

  // While a save runs a rename may take the recipe away from its old id for a moment.
  if (copy === null || (recipe === undefined && !saving)) {
    return (
      <div className={styles.editor}>
        <button type="button" className={styles.backButton} onClick={onClose}>
          ← Ostrels
        </button>
        <p className={styles.hint}>{loaded ? 'This Ostrel is no longer available.' : 'Loading…'}</p>
      </div>
    );
  }

  const edit = (next: WorkingCopy) => setCopy(next);
  const r = copy.recipe;
  const outputType = r.output.type;
  const outputChoices = offersPlaybook || outputType === 'playbook_verdicts' ? [...OUTPUT_TYPES, PLAYBOOK_OUTPUT] : OUTPUT_TYPES;
  const contract = resultContract(outputType);
  const brokenReasons = (recipe ?? r).broken_reasons ?? [];

  const save = async () => {
    setSaving(true);
    setSaveError(null);
    onSavingChange?.(true);
    try {
      const record = recipeOf(copy);
      const found = asIssues(await ostrelsApi.validate(record));
      setIssues(found);
      if (found.length > 0) return;
      const stored = await useOstrelsUiStore.getState().updateOstrel(ostrelId, record);
      const next = workingCopyOf(stored);
      setCopy(next);
      setBaseline(next);
      setMaxTokensText(String(stored.params?.max_tokens ?? ''));
      if (stored.id !== ostrelId) onRename(stored.id);
      setSaved(true);
      if (savedTimer.current !== null) window.clearTimeout(savedTimer.current);
      savedTimer.current = window.setTimeout(() => setSaved(false), SAVED_MS);
    } catch (error) {
      console.error('[RecipeEditor] save failed:', error);
      setSaveError(errorText(error));
    } finally {
      setSaving(false);
      onSavingChange?.(false);
    }
  };

  const temperature = r.params?.temperature;

  return (
    <div className={styles.editor}>
      <header className={styles.header}>
        <button type="button" className={styles.backButton} onClick={() => void back()}>
          ← Ostrels
        </button>
        <h2 className={styles.title} title={r.id}>
          {r.name.trim() !== '' ? r.name : r.id}
        </h2>
        <button type="button" className={styles.primaryButton} disabled={saving || generating} onClick={() => void save()}>
          {saving ? 'Saving…' : saved ? 'Saved ✓' : 'Save'}
        </button>
      </header>

      {saveError !== null && (
        <div className={styles.banner} role="alert">
          {saveError}
        </div>
      )}
      {issues.length > 0 ? (
        <div className={styles.banner} role="alert">
          <strong>Can't save — fix these:</strong>
          <ul>
            {issues.map((issue, index) => (
              <li key={index}>{issue.path === '' ? issue.message : `${issue.path}: ${issue.message}`}</li>
            ))}
          </ul>
        </div>
      ) : (
        brokenReasons.length > 0 && <div className={styles.warning}>⚠ This Ostrel won't run until fixed: {brokenReasons.join('; ')}</div>
      )}

      <div className={styles.form}>
        <label className={styles.field}>
          <span className={styles.fieldLabel}>Name</span>
          <input className={styles.input} value={r.name} onChange={(event) => edit(withRecipe(copy, { name: event.target.value }))} />
        </label>
        <label className={styles.field}>
          <span className={styles.fieldLabel}>Description</span>
          <input className={styles.input} value={r.description ?? ''} onChange={(event) => edit(withRecipe(copy, { description: event.target.value }))} />
        </label>
        <label className={styles.field}>
          <span className={styles.fieldLabel}>Output type</span>
          <select className={styles.input} value={outputType} onChange={(event) => edit(withOutputType(copy, event.target.value as OutputType))}>
            {outputChoices.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </select>
          {outputType === 'playbook_verdicts' && <span className={styles.hint}>Asks for a playbook when it runs and checks the whole document. Not available in chains.</span>}
        </label>
        <div className={styles.field}>
          <span className={styles.fieldLabel} id="ostrel-temperature-label">
            Temperature
          </span>
          <div className={styles.inline}>
            <input
              type="range"
              min={0}
              max={2}
              step={0.1}
              aria-labelledby="ostrel-temperature-label"
              value={temperature ?? 1}
              onChange={(event) => edit(withParams(copy, { temperature: Number(event.target.value) }))}
            />
            <span className={styles.value}>{temperature === undefined ? 'model default' : temperature.toFixed(1)}</span>
            <button type="button" className={styles.linkButton} title="Reset to the model default" onClick={() => edit(withParams(copy, { temperature: undefined }))}>
              reset
            </button>
          </div>
        </div>
        <label className={styles.field}>
          <span className={styles.fieldLabel}>Max tokens</span>
          <input
            type="number"
            min={1}
            max={MAX_TOKENS_LIMIT}
            className={styles.input}
            placeholder="model default"
            value={maxTokensText}
            onChange={(event) => {
              setMaxTokensText(event.target.value);
              edit(withParams(copy, { max_tokens: maxTokensValue(event.target.value) }));
            }}
          />
        </label>
        <label className={styles.field}>
          <span className={styles.fieldLabel}>Mode</span>
          <select className={styles.input} value={r.params?.mode === 'quality' ? 'quality' : 'fast'} onChange={(event) => edit(withParams(copy, { mode: event.target.value as 'fast' | 'quality' }))}>
            <option value="fast">Fast</option>
            <option value="quality">Quality</option>
          </select>
        </label>
        <div className={styles.field}>
          <span className={styles.fieldLabel}>Icon</span>
          <IconPicker value={r.ui?.icon ?? null} usedBy={usedBy} onChange={(icon) => edit(withUi(copy, { icon: icon ?? undefined }))} />
        </div>
        <label className={styles.field}>
          <span className={styles.fieldLabel}>Category</span>
          <select className={styles.input} value={r.ui?.category ?? ''} onChange={(event) => edit(withUi(copy, { category: event.target.value === '' ? undefined : event.target.value }))}>
            <option value="">(none)</option>
            {CATEGORIES.map((category) => (
              <option key={category} value={category}>
                {category}
              </option>
            ))}
          </select>
        </label>
        <label className={styles.field}>
          <span className={styles.fieldLabel}>Tags</span>
          <input className={styles.input} placeholder="comma, separated" value={copy.tagsText} onChange={(event) => edit({ ...copy, tagsText: event.target.value })} />
        </label>
        <label className={`${styles.field} ${styles.wide}`}>
          <span className={styles.fieldLabel}>System prompt</span>
          <textarea
            className={styles.textarea}
            rows={3}
            placeholder="Optional system prompt"
            value={r.system ?? ''}
            onChange={(event) => edit(withRecipe(copy, { system: event.target.value.trim() === '' ? undefined : event.target.value }))}
          />
        </label>
      </div>

      <VariablesEditor variables={r.variables} onChange={(variables) => edit(withVariables(copy, variables))} />

      <div className={styles.templatePane}>
        <div className={styles.paneHeader}>
          <span className={styles.paneTitle} id="ostrel-template-label">
            Template
          </span>
          {contract !== null && (
            <button type="button" className={styles.smallButton} title="Insert the canonical result contract for this output type" onClick={() => template.current?.insertAtCursor(contract)}>
              + Result template
            </button>
          )}
          <button
            type="button"
            className={styles.smallButton}
            aria-label="Generate template with AI"
            title="Generate the template with AI from a short description"
            disabled={generating}
            onClick={(event) => {
              const button = event.currentTarget;
              if (!ensureAiAvailable({ element: button })) return;
              setGenerateAnchor(button);
            }}
          >
            <Icon name="sparkles" size={14} tint />
          </button>
        </div>
        <div className={generating ? styles.dimmed : undefined}>
          <TemplateField
            ref={template}
            value={r.template ?? ''}
            onChange={(text) => setCopy((current) => (current === null ? current : withRecipe(current, { template: text })))}
            placeholder="Write the Handlebars prompt template…"
            disabled={generating}
            aria-label="Template"
          />
        </div>
        <TokenPalette variableNames={Object.keys(r.variables ?? {})} onInsert={(text) => template.current?.insertAtCursor(text)} />
      </div>

      {generateAnchor !== null && (
        <GeneratePopover
          anchor={generateAnchor}
          initialDescription={r.description ?? ''}
          currentTemplate={r.template ?? ''}
          request={{ outputType, variables: r.variables }}
          onGeneratingChange={setGenerating}
          onTemplate={(text) => setCopy((current) => (current === null ? current : withRecipe(current, { template: text })))}
          onClose={() => setGenerateAnchor(null)}
        />
      )}
    </div>
  );
}
