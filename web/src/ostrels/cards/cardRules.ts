// The rules of the result cards that are not drawing: the text a result hands on, the "Run"
// drop-down's items, and the badges that count the highlights found in the document.

import type { ChatEntry } from '../../chat/api';
import type { OstrelItem } from '../catalogue';
import { isRunnable } from '../catalogue';

/** The text of a result for a follow-up run or a new document; null when it has none. */
export function resultText(entry: ChatEntry): string | null {
  if (entry.messageType === 'text_result') {
    const text = entry.textResult?.text ?? '';
    return text.trim() === '' ? null : text;
  }
  if (entry.messageType === 'list_result') {
    const items = entry.listResult?.items ?? [];
    if (items.length === 0) return null;
    const selected = items.filter((item) => item.selected);
    return (selected.length > 0 ? selected : items).map((item) => `- ${item.label}`).join('\n');
  }
  if (entry.messageType === 'json_result' && entry.jsonResult !== undefined) return JSON.stringify(entry.jsonResult.data, null, 2);
  return null;
}

/** The text a result was made from when it was made from a selection; null for a whole document. */
export function sourceSelection(entry: ChatEntry): string | null {
  const input = entry.inputContext as { type?: unknown; selectionText?: unknown } | null | undefined;
  return input?.type === 'selection' && typeof input.selectionText === 'string' && input.selectionText.trim() !== '' ? input.selectionText : null;
}

/**
 * Whether a result replaces the editor's selection: only a result made from a selection, while the
 * editor's selection is that text. A result made for the whole document inserts, whatever is selected.
 */
export function replacesSelection(entry: ChatEntry, editorSelection: string | null): boolean {
  const source = sourceSelection(entry);
  return source !== null && editorSelection !== null && editorSelection.trim() === source.trim();
}

export interface DropdownItem {
  readonly type: string;
  readonly label: string;
  readonly payload?: string;
  readonly separatorBefore?: boolean;
}

const INSERTABLE = new Set(['text', 'list', 'json']);

/** The recipes whose output can be inserted as text: the quick actions in their order, then the rest by name. */
export function insertableRecipes(recipes: readonly OstrelItem[], quickActionIds: readonly string[]): { quick: OstrelItem[]; others: OstrelItem[] } {
  const usable = recipes.filter((recipe) => isRunnable(recipe) && INSERTABLE.has(recipe.output.type));
  const byId = new Map(usable.map((recipe) => [recipe.id, recipe]));
  const quick = quickActionIds.map((id) => byId.get(id)).filter((recipe): recipe is OstrelItem => recipe !== undefined);
  const taken = new Set(quick.map((recipe) => recipe.id));
  const others = usable.filter((recipe) => !taken.has(recipe.id)).sort((a, b) => a.name.localeCompare(b.name));
  return { quick, others };
}

/** "Regenerate", then the recipes that can run on a result, a separator before each group. */
export function runDropdownItems(recipes: readonly OstrelItem[], quickActionIds: readonly string[]): DropdownItem[] {
  const { quick, others } = insertableRecipes(recipes, quickActionIds);
  const items: DropdownItem[] = [{ type: 'regenerate', label: 'Regenerate' }];
  for (const group of [quick, others]) {
    group.forEach((recipe, index) => items.push({ type: 'run_ostrel', label: recipe.name, payload: recipe.id, ...(index === 0 ? { separatorBefore: true } : {}) }));
  }
  return items;
}

/** A count with its word, plural unless the number is 1. */
export const counted = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

/** The badge of an annotations card with `total` highlights of which `resolved` were found. */
export function annotationBadge(total: number, resolved: number): { readonly text: string; readonly ok: boolean } {
  if (total === 0) return { text: '✓ No highlights', ok: true };
  if (resolved === total) return { text: `✓ ${counted(total, 'highlight')} applied`, ok: true };
  if (resolved === 0) return { text: `⚠ ${counted(total, 'highlight')} found, but no fragments matched in the document`, ok: false };
  return { text: `⚠ ${resolved} of ${total} highlights applied (${counted(total - resolved, 'fragment')} not found)`, ok: false };
}

export interface TrafficBadgeFacts {
  readonly issues: number;
  readonly resolved: number;
  readonly missingClauses: number;
  readonly failedSections: boolean;
}

export function trafficLightBadge(facts: TrafficBadgeFacts): { readonly text: string; readonly ok: boolean } {
  const { issues, resolved } = facts;
  if (issues > 0) {
    if (resolved === issues) return { text: `✓ ${counted(issues, 'issue')} applied`, ok: true };
    if (resolved === 0) return { text: `⚠ ${counted(issues, 'issue')} found, but no fragments matched in the document`, ok: false };
    return { text: `⚠ ${resolved} of ${issues} issues applied (${counted(issues - resolved, 'fragment')} not found)`, ok: false };
  }
  if (facts.missingClauses > 0) return { text: `${counted(facts.missingClauses, 'clause')} not found`, ok: false };
  if (facts.failedSections) return { text: 'No issues in the sections that were analysed', ok: true };
  return { text: '✓ No issues found', ok: true };
}

/** The progress line of a running card. */
export function progressText(progress: Record<string, unknown> | undefined): string {
  const step = progress?.step as { index: number; total: number; label?: string } | undefined;
  const section = progress?.section as { index: number; total: number; unit?: string } | undefined;
  const unit = section?.unit === 'part' ? 'Part' : 'Section';
  if (step !== undefined && section !== undefined) return `Step ${step.index} of ${step.total} - ${unit} ${section.index} of ${section.total}…`;
  if (step !== undefined) return `Step ${step.index} of ${step.total} (${step.label ?? ''})…`;
  if (section !== undefined) return `${unit} ${section.index} of ${section.total}…`;
  return 'Executing...';
}

/** The title of a document opened from a result: the recipe's name and the open document's title. */
export function resultDocumentTitle(recipeName: string | null, openTitle: string | null): string {
  const name = recipeName ?? 'Result';
  return openTitle === null || openTitle === '' || openTitle === 'Untitled' ? name : `${name} — ${openTitle}`;
}
