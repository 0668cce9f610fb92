// The editor's own sections of the right-click menu, after the clipboard section: AI actions on the
// selection, the Ostrels to run on it, and the search panel for a short or empty selection. The menu
// asks for them when it opens, with the selection as it is then; each item acts on the editor's
// selection at the moment it is chosen.

import { resolveOstrelIcon, type OstrelItem } from '../ostrels/api';

export const FIND_IN_DOCUMENT_MAX_CHARS = 100;

export interface EditorMenuItem {
  readonly key: string;
  readonly label: string;
  readonly icon: string;
  readonly disabled: boolean;
  readonly onSelect?: () => void;
  readonly submenu?: readonly EditorMenuItem[];
}

export interface EditorMenuSection {
  readonly id: 'ai' | 'ostrels' | 'document';
  readonly items: readonly EditorMenuItem[];
}

export interface MenuSectionInput {
  readonly markdown: boolean;
  /** The selected text when the menu opened. */
  readonly text: string;
  readonly from: number;
  readonly to: number;
  /** The recipes of the selection toolbar, in their order. */
  readonly toolbarOstrels: readonly OstrelItem[];
  /** Every recipe of the catalogue. */
  readonly allOstrels: readonly OstrelItem[];
  /** The recipe running for this document, if any. */
  readonly runningOstrelId: string | null;
}

export interface MenuSectionActions {
  readonly askAboutThis: () => void;
  readonly aiRewrite: () => void;
  readonly runOstrel: (recipe: OstrelItem) => void;
  readonly findInDocument: () => void;
}

const isBroken = (recipe: OstrelItem) => (recipe.broken_reasons ?? []).length > 0;

function ostrelItem(recipe: OstrelItem, input: MenuSectionInput, actions: MenuSectionActions): EditorMenuItem {
  return {
    key: `ostrel-${recipe.id}`,
    label: recipe.name,
    icon: resolveOstrelIcon(recipe.ui?.icon ?? recipe.id),
    disabled: input.runningOstrelId === recipe.id || isBroken(recipe),
    onSelect: () => actions.runOstrel(recipe),
  };
}

export function editorMenuSections(input: MenuSectionInput, actions: MenuSectionActions): EditorMenuSection[] {
  const blank = input.text.trim() === '';
  const sections: EditorMenuSection[] = [];
  if (input.markdown) {
    sections.push({
      id: 'ai',
      items: [
        { key: 'ask-about-this', label: 'Ask about this', icon: 'chat', disabled: blank, onSelect: actions.askAboutThis },
        { key: 'ai-rewrite', label: 'AI rewrite', icon: 'wand', disabled: blank, onSelect: actions.aiRewrite },
      ],
    });
  }
  if (input.markdown && !blank) {
    const placed = new Set(input.toolbarOstrels.map((recipe) => recipe.id));
    const others = input.allOstrels.filter((recipe) => !placed.has(recipe.id) && recipe.output.type !== 'playbook_verdicts');
    const items = input.toolbarOstrels.map((recipe) => ostrelItem(recipe, input, actions));
    if (others.length > 0) {
      items.push({ key: 'more-ostrels', label: 'More Ostrels', icon: 'more-horizontal', disabled: false, submenu: others.map((recipe) => ostrelItem(recipe, input, actions)) });
    }
    if (items.length > 0) sections.push({ id: 'ostrels', items });
  }
  if (blank || input.to - input.from <= FIND_IN_DOCUMENT_MAX_CHARS) {
    sections.push({ id: 'document', items: [{ key: 'find-in-document', label: 'Find in document', icon: 'search', disabled: false, onSelect: actions.findInDocument }] });
  }
  return sections;
}
