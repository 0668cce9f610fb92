// The editor's working copy: an editable copy of the recipe taken when the editor opens, with the
// tags kept as the text the user types. Nothing reaches the store or the back end until Save.

import type { OstrelItem, VariableDefinition } from '../catalogue';
import type { OutputType } from '../../ostrelResults/api';

export interface WorkingCopy {
  readonly recipe: OstrelItem;
  /** `meta.tags` joined by ", " as the user edits it. */
  readonly tagsText: string;
}

export const CATEGORIES: readonly string[] = ['writing', 'analysis', 'metadata', 'translation', 'code', 'advanced', 'formatting'];

export const OUTPUT_TYPES: readonly { readonly value: OutputType; readonly label: string }[] = [
  { value: 'text', label: 'Text' },
  { value: 'traffic_light', label: 'Traffic Light' },
  { value: 'annotations', label: 'Annotations' },
  { value: 'json', label: 'JSON' },
  { value: 'list', label: 'List' },
];

export const PLAYBOOK_OUTPUT = { value: 'playbook_verdicts', label: 'Playbook' } as const;

export const MAX_TOKENS_LIMIT = 100000;

export function workingCopyOf(recipe: OstrelItem): WorkingCopy {
  return { recipe: structuredClone(recipe), tagsText: (recipe.meta?.tags ?? []).join(', ') };
}

/** The tags of the text: split at commas, trimmed, empty ones dropped. */
export const parseTags = (text: string): string[] =>
  text
    .split(',')
    .map((tag) => tag.trim())
    .filter((tag) => tag !== '');

/** The recipe record the working copy stands for, as it is validated and saved. */
export function recipeOf(copy: WorkingCopy): OstrelItem {
  return { ...copy.recipe, meta: { ...copy.recipe.meta, tags: parseTags(copy.tagsText) } };
}

/** Whether the working copy differs from the copy it was taken as. */
export const isChanged = (copy: WorkingCopy, baseline: WorkingCopy): boolean => JSON.stringify(recipeOf(copy)) !== JSON.stringify(recipeOf(baseline));

type Params = NonNullable<OstrelItem['params']>;
type Ui = NonNullable<OstrelItem['ui']>;

/** An object without the keys whose value is undefined (a removed optional field). */
function defined<T extends object>(value: T): T {
  return Object.fromEntries(Object.entries(value).filter(([, field]) => field !== undefined)) as T;
}

export const withRecipe = (copy: WorkingCopy, change: Partial<OstrelItem>): WorkingCopy => ({ ...copy, recipe: defined({ ...copy.recipe, ...change }) });

export const withParams = (copy: WorkingCopy, change: Partial<Params>): WorkingCopy => withRecipe(copy, { params: defined({ ...copy.recipe.params, ...change }) });

export const withUi = (copy: WorkingCopy, change: Partial<Ui>): WorkingCopy => withRecipe(copy, { ui: defined({ ...copy.recipe.ui, ...change }) });

export const withOutputType = (copy: WorkingCopy, type: OutputType): WorkingCopy => withRecipe(copy, { output: { ...copy.recipe.output, type } });

export const withVariables = (copy: WorkingCopy, variables: Record<string, VariableDefinition>): WorkingCopy => withRecipe(copy, { variables });

/** The max-tokens field: blank removes it; otherwise a whole number from 1 to the limit. */
export function maxTokensValue(text: string): number | undefined {
  if (text.trim() === '') return undefined;
  const value = Math.round(Number(text));
  if (!Number.isFinite(value)) return undefined;
  return Math.min(MAX_TOKENS_LIMIT, Math.max(1, value));
}
