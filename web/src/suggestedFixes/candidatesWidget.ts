// The suggested fixes of the shown document in the editor: the passage struck through, the panel on
// its own block after the passage's last line, the range moved with every change, the passage (or its
// marker) highlighted while the set is open, and Escape anywhere in the page cancelling it.

import { StateEffect, StateField, type Extension, type Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type PluginValue, type ViewUpdate } from '@codemirror/view';
import { documentIdOf } from '../editor/documentIdFacet';
import { refreshGutterEffect, setHighlightEffect } from '../markers/api';
import { registerEscapeTaker } from '../editor/escapePrecedence';
import { candidatesStore, type CandidateSet } from './candidatesStore';
import { candidatesPanel, panelHeight } from './candidatesPanel';
import { cancelCandidates, chooseCandidate, retryCandidates } from './fixRequests';

class PanelWidget extends WidgetType {
  constructor(readonly entry: CandidateSet) {
    super();
  }

  override eq(other: PanelWidget): boolean {
    return other.entry === this.entry;
  }

  override get estimatedHeight(): number {
    return panelHeight(this.entry);
  }

  override toDOM(view: EditorView): HTMLElement {
    return candidatesPanel(this.entry, {
      select: (setId, index) => chooseCandidate(view, setId, index),
      cancel: (setId) => {
        cancelCandidates(setId);
        view.focus();
      },
      retry: (setId) => retryCandidates(setId),
    });
  }

  override ignoreEvent(): boolean {
    return true;
  }
}

const showCandidatesEffect = StateEffect.define<CandidateSet | null>();

function candidateDecorations(entry: CandidateSet | null, length: number): DecorationSet {
  if (entry === null || entry.from < 0 || entry.to > length || entry.from >= entry.to) return Decoration.none;
  const ranges: Range<Decoration>[] = [Decoration.mark({ class: 'cm-candidate-original' }).range(entry.from, entry.to)];
  return Decoration.set([...ranges], true);
}

const candidatesField = StateField.define<{ entry: CandidateSet | null; decorations: DecorationSet }>({
  create: () => ({ entry: null, decorations: Decoration.none }),
  update: (value, tr) => {
    let next = tr.docChanged ? { entry: value.entry, decorations: value.decorations.map(tr.changes) } : value;
    for (const effect of tr.effects) {
      if (!effect.is(showCandidatesEffect)) continue;
      const entry = effect.value;
      let decorations = candidateDecorations(entry, tr.state.doc.length);
      if (entry !== null && decorations !== Decoration.none) {
        const lineEnd = tr.state.doc.lineAt(entry.to).to;
        decorations = decorations.update({ add: [Decoration.widget({ widget: new PanelWidget(entry), block: true, side: 1 }).range(lineEnd)] });
      }
      next = { entry, decorations };
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value.decorations),
});

/** Shows a set in the editor, or (with null) takes it away. */
export function showCandidates(view: EditorView, entry: CandidateSet | null): void {
  if (view.state.field(candidatesField, false) === undefined) return;
  const highlight = entry === null ? null : entry.markerId !== '' ? { markerId: entry.markerId } : { from: entry.from, to: entry.to };
  view.dispatch({ effects: [showCandidatesEffect.of(entry), setHighlightEffect.of(highlight), refreshGutterEffect.of(null)] });
}

export const hideCandidates = (view: EditorView): void => showCandidates(view, null);

class CandidatesController implements PluginValue {
  private signature = '';
  private wasReady = false;
  private scheduled = false;
  private destroyed = false;
  private readonly unsubscribe: () => void;
  private readonly stopEscape: () => void;
  private readonly onPageKey = (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    const entry = this.entry();
    if (entry !== undefined) cancelCandidates(entry.id);
  };

  constructor(readonly view: EditorView) {
    this.unsubscribe = candidatesStore.subscribe(() => this.schedule());
    this.stopEscape = registerEscapeTaker((target) => {
      if (target !== this.view) return false;
      const entry = this.entry();
      if (entry === undefined) return false;
      cancelCandidates(entry.id);
      return true;
    });
    document.addEventListener('keydown', this.onPageKey);
    this.schedule();
  }

  private entry(): CandidateSet | undefined {
    const documentId = documentIdOf(this.view.state);
    return documentId === null ? undefined : candidatesStore.getState().active[documentId];
  }

  update(update: ViewUpdate): void {
    const documentId = documentIdOf(this.view.state);
    if (update.docChanged && documentId !== null) candidatesStore.getState().remapCandidate(documentId, update.changes);
  }

  private schedule(): void {
    if (this.scheduled || this.destroyed) return;
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      if (!this.destroyed) this.sync();
    });
  }

  private sync(): void {
    const entry = this.entry() ?? null;
    const signature = entry === null ? '' : `${entry.id}|${entry.status}|${entry.variants.length}|${entry.errorMessage ?? ''}|${entry.from}-${entry.to}`;
    if (signature === this.signature) return;
    this.signature = signature;
    const shown = this.view.state.field(candidatesField, false)?.entry ?? null;
    if (entry === null && shown === null) return;
    showCandidates(this.view, entry);
    const ready = entry?.status === 'ready';
    if (ready && !this.wasReady) {
      requestAnimationFrame(() => {
        if (this.destroyed || this.view.hasFocus) return;
        const panel = this.view.dom.querySelector<HTMLElement>('.cm-candidates-panel');
        if (panel !== null && !panel.contains(document.activeElement)) panel.focus();
      });
    }
    this.wasReady = ready;
  }

  destroy(): void {
    this.destroyed = true;
    this.unsubscribe();
    this.stopEscape();
    document.removeEventListener('keydown', this.onPageKey);
  }
}

const candidatesTheme = EditorView.baseTheme({
  '.cm-candidate-original': { textDecoration: 'line-through', background: 'var(--color-bg-tertiary)', color: 'var(--color-text-secondary)' },
  '.cm-candidates-panel': {
    margin: '6px 0 10px',
    padding: '8px',
    borderRadius: '8px',
    border: '1px solid var(--color-border)',
    background: 'var(--color-bg-secondary)',
    maxHeight: '80vh',
    overflowY: 'auto',
    fontSize: '13px',
    lineHeight: '1.45',
    fontFamily: 'var(--font-ui, inherit)',
    whiteSpace: 'normal',
  },
  '.cm-candidates-panel:focus': { outline: '2px solid var(--color-accent-muted)' },
  '.cm-candidates-header': { display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: '6px' },
  '.cm-candidates-title': { fontSize: '11px', fontWeight: '700', textTransform: 'uppercase', letterSpacing: '0.04em', color: 'var(--color-text-secondary)' },
  '.cm-candidates-close': { border: 'none', background: 'transparent', cursor: 'pointer', color: 'var(--color-text-secondary)' },
  '.cm-candidates-loading': { display: 'flex', alignItems: 'center', gap: '6px', color: 'var(--color-text-secondary)' },
  '.cm-candidates-error': { color: 'var(--color-error-text)', marginBottom: '6px' },
  '.cm-candidates-list': { listStyle: 'none', margin: '0', padding: '0', display: 'flex', flexDirection: 'column', gap: '6px' },
  '.cm-candidates-variant': { display: 'flex', gap: '8px', alignItems: 'flex-start', padding: '8px', border: '1px solid var(--color-border)', borderRadius: '6px', background: 'var(--color-bg-elevated)' },
  '.cm-candidates-badge': { flex: 'none', width: '18px', height: '18px', borderRadius: '50%', background: 'var(--color-bg-tertiary)', fontSize: '11px', textAlign: 'center', lineHeight: '18px' },
  '.cm-candidates-body': { flex: '1', minWidth: '0' },
  '.cm-candidates-text': { whiteSpace: 'pre-wrap' },
  '.cm-candidates-rationale': { fontSize: '11px', color: 'var(--color-text-secondary)', marginTop: '2px' },
  '.cm-candidates-select, .cm-candidates-retry': {
    border: 'none',
    borderRadius: '5px',
    padding: '4px 12px',
    fontSize: '12px',
    background: 'var(--color-accent)',
    color: 'var(--color-accent-foreground)',
    cursor: 'pointer',
  },
});

export function suggestedFixes(): Extension {
  return [candidatesField, ViewPlugin.fromClass(CandidatesController), candidatesTheme];
}

/** Whether fixes for the marker are being made in this document (its gutter sparkle twinkles). */
export function isGeneratingFor(documentId: string | null, markerId: string): boolean {
  if (documentId === null) return false;
  const entry = candidatesStore.getState().active[documentId];
  return entry !== undefined && entry.status === 'loading' && entry.markerId === markerId;
}
