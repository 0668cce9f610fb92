// The prompts section's rules: the two groups of the list, the placeholder tokens as the default
// text writes them, whether the editor may save, and what saving sends.

export interface PromptEntry {
  readonly id: string;
  /** The name the user knows the prompt by (its id when it has none). */
  readonly name: string;
  /** What the prompt is for, in the user's words. */
  readonly description: string;
  readonly language: string;
  readonly is_customized: boolean;
}

export interface PromptDetails {
  readonly id: string;
  readonly name: string;
  readonly description: string;
  readonly default_system: string;
  readonly override_system: string | null;
  readonly default_user: string | null;
  readonly override_user: string | null;
  readonly is_customized: boolean;
  readonly required_placeholders: readonly string[];
  readonly required_user_placeholders: readonly string[];
}

export type OverlayState = 'none' | 'ok' | 'legacy' | 'invalid';

type Fields = Record<string, unknown>;
const fields = (value: unknown): Fields => (value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Fields) : {});
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const nameOf = (entry: Fields, id: string): string => (typeof entry.name === 'string' && entry.name.trim() !== '' ? entry.name : id);
const names = (value: unknown): string[] => (Array.isArray(value) ? value.filter((name): name is string => typeof name === 'string') : []);

export function readPromptList(answer: unknown): PromptEntry[] {
  return (Array.isArray(answer) ? answer : [])
    .map(fields)
    .filter((entry) => typeof entry.id === 'string')
    .map((entry) => ({ id: entry.id as string, name: nameOf(entry, entry.id as string), description: text(entry.description), language: text(entry.language), is_customized: entry.is_customized === true }));
}

export function readPromptDetails(answer: unknown): PromptDetails | null {
  const entry = fields(answer);
  if (typeof entry.id !== 'string') return null;
  return {
    id: entry.id,
    name: nameOf(entry, entry.id),
    description: text(entry.description),
    default_system: text(entry.default_system),
    override_system: textOrNull(entry.override_system),
    default_user: textOrNull(entry.default_user),
    override_user: textOrNull(entry.override_user),
    is_customized: entry.is_customized === true,
    required_placeholders: names(entry.required_placeholders),
    required_user_placeholders: names(entry.required_user_placeholders),
  };
}

export function readOverlayState(answer: unknown): OverlayState {
  return answer === 'ok' || answer === 'legacy' || answer === 'invalid' ? answer : 'none';
}

export interface PromptGroup {
  readonly title: string;
  readonly prompts: readonly PromptEntry[];
}

/** "Chat & editor" first, then "Batch execution" (ids beginning "batch-"), each by the names shown; empty groups left out. */
export function groupPrompts(prompts: readonly PromptEntry[]): PromptGroup[] {
  const byName = (a: PromptEntry, b: PromptEntry) => a.name.localeCompare(b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
  const batch = prompts.filter((prompt) => prompt.id.startsWith('batch-')).sort(byName);
  const other = prompts.filter((prompt) => !prompt.id.startsWith('batch-')).sort(byName);
  return [
    { title: 'Chat & editor', prompts: other },
    { title: 'Batch execution', prompts: batch },
  ].filter((group) => group.prompts.length > 0);
}

/** A placeholder as the default text writes it: "{{{name}}}" when it uses the triple form, else "{{name}}". */
export function placeholderToken(name: string, defaultText: string | null): string {
  return defaultText !== null && defaultText.includes(`{{{${name}}}}`) ? `{{{${name}}}}` : `{{${name}}}`;
}

export interface EditorTexts {
  readonly system: string;
  readonly user: string;
}

/** What the editor starts with: the override, else the default (else empty for the user part). */
export function startingTexts(details: PromptDetails): EditorTexts {
  return { system: details.override_system ?? details.default_system, user: details.override_user ?? details.default_user ?? '' };
}

export const hasUserPart = (details: PromptDetails): boolean => details.default_user !== null;

export function canSave(details: PromptDetails, start: EditorTexts, now: EditorTexts, saving: boolean): boolean {
  if (saving) return false;
  return now.system !== start.system || (hasUserPart(details) && now.user !== start.user);
}

export type SaveAction = { readonly kind: 'reset' } | { readonly kind: 'set'; readonly system: string; readonly user?: string };

/** Back to exactly the defaults drops a customization; anything else is stored as the override. */
export function saveAction(details: PromptDetails, now: EditorTexts): SaveAction {
  const userPart = hasUserPart(details);
  const atDefaults = now.system === details.default_system && (!userPart || now.user === details.default_user);
  if (atDefaults && details.is_customized) return { kind: 'reset' };
  return userPart ? { kind: 'set', system: now.system, user: now.user } : { kind: 'set', system: now.system };
}
