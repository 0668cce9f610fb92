// The floating toolbar over a selection in a Markdown document: AI rewrite, the formatting buttons
// and the link button (where formatting is allowed), the highlight button, and the recipes placed in
// the selection toolbar. Presses on it never move the editor's selection; every action closes it.

import type { EditorView } from '@codemirror/view';
import type { MouseEvent } from 'react';
import { Icon } from '../components/Icon';
import { FORMATS, formattingAllowed, toggleFormat, type FormatName } from '../editor/markdown/formatting';
import { isMacPlatform } from '../files/platform';
import { formatShortcut } from '../keybindings/api';
import { resolveOstrelIcon, useOstrelsUi, useOstrelsUiStore, type OstrelItem } from '../ostrels/api';
import { HighlightButton } from './HighlightButton';
import { useSelectionToolbarStore } from './toolbarStore';
import styles from './SelectionToolbar.module.css';

/** A tooltip with the shortcut in this platform's form: "Bold (Ctrl+B)", "Bold (⌘B)". */
export function shortcutTooltip(label: string, shortcut: string, mac: boolean = isMacPlatform()): string {
  return `${label} (${formatShortcut(shortcut, mac)})`;
}

interface FormatButton {
  readonly format: FormatName;
  readonly label: string;
  readonly icon: string;
  readonly tooltip: string;
}

function formatButtons(): readonly FormatButton[] {
  return [
    { format: 'bold', label: 'Bold', icon: 'bold', tooltip: shortcutTooltip('Bold', 'Cmd+B') },
    { format: 'italic', label: 'Italic', icon: 'italic', tooltip: shortcutTooltip('Italic', 'Cmd+I') },
    { format: 'strike', label: 'Strikethrough', icon: 'strikethrough', tooltip: 'Strikethrough' },
    { format: 'code', label: 'Inline code', icon: 'code-inline', tooltip: shortcutTooltip('Code', 'Cmd+E') },
  ];
}

const keepSelection = (event: MouseEvent) => event.preventDefault();

function applyFormat(view: EditorView, format: FormatName): void {
  const spec = toggleFormat(view.state, FORMATS[format]);
  if (spec !== null) view.dispatch(spec);
  // A table cell keeps its own focus; the text gets it back otherwise.
  const cell = document.activeElement?.closest('td, th');
  if (cell === null || cell === undefined || !view.dom.contains(cell)) view.focus();
}

function OstrelButton({ recipe, documentId, onRun }: { readonly recipe: OstrelItem; readonly documentId: string | null; readonly onRun: (recipe: OstrelItem) => void }) {
  const busy = useOstrelsUiStore((state) => documentId !== null && state.executingOstrels[documentId] === recipe.id);
  return (
    <button type="button" className={styles.button} title={recipe.description || recipe.name} aria-label={`Run ${recipe.name}`} aria-busy={busy || undefined} disabled={busy} onClick={() => onRun(recipe)}>
      {busy ? <span className={styles.spinner} /> : <Icon name={resolveOstrelIcon(recipe.ui?.icon ?? recipe.id)} size={16} tint />}
    </button>
  );
}

export function SelectionToolbar() {
  const view = useSelectionToolbarStore((state) => state.view);
  const documentId = useSelectionToolbarStore((state) => state.documentId);
  const actions = useSelectionToolbarStore((state) => state.actions);
  const annotating = useSelectionToolbarStore((state) => state.annotating);
  // Rendering again with the selection keeps the formatting rule current.
  useSelectionToolbarStore((state) => state.selection);
  const placement = useOstrelsUi('selection_toolbar');
  if (view === null || actions === null) return null;
  const allowed = formattingAllowed(view.state);
  const recipes = placement.isEnabled ? placement.items : [];
  const after = (action: () => void) => () => {
    action();
    actions.dismiss();
  };

  return (
    <div role="toolbar" aria-label="Text formatting" className={styles.toolbar} onMouseDown={keepSelection}>
      <button type="button" className={styles.button} title="AI rewrite" aria-label="AI rewrite selection" onClick={after(actions.aiRewrite)}>
        <Icon name="wand" size={16} tint />
      </button>
      <span className={styles.divider} />
      {allowed && (
        <>
          {formatButtons().map((button) => (
            <button key={button.format} type="button" className={styles.button} title={button.tooltip} aria-label={button.label} onClick={after(() => applyFormat(view, button.format))}>
              <Icon name={button.icon} size={16} tint />
            </button>
          ))}
          <span className={styles.divider} />
          <button type="button" className={styles.button} title={shortcutTooltip('Link', 'Cmd+Shift+K')} aria-label="Insert link" onClick={after(actions.openLinkDialog)}>
            <Icon name="link" size={16} tint />
          </button>
          <span className={styles.divider} />
        </>
      )}
      <HighlightButton disabled={annotating} onAnnotate={(color) => after(() => actions.annotate(color.border))()} />
      {recipes.length > 0 && (
        <>
          <span className={styles.divider} />
          {recipes.map((recipe) => (
            <OstrelButton key={recipe.id} recipe={recipe} documentId={documentId} onRun={(chosen) => after(() => actions.runOstrel(chosen))()} />
          ))}
        </>
      )}
    </div>
  );
}
