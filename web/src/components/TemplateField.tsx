// The template field: a small code editor for Handlebars prompt templates, with the standard keys
// and undo history, line wrapping, a placeholder, and every "{{ … }}" span without a brace inside
// marked "cm-handlebars". A new value from outside replaces the text when it differs.

import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { Compartment, EditorState, RangeSetBuilder, type Extension } from '@codemirror/state';
import { Decoration, EditorView, keymap, placeholder as placeholderText, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { forwardRef, useEffect, useImperativeHandle, useRef } from 'react';

const HANDLEBARS = /\{\{[^{}]*\}\}/g;
const mark = Decoration.mark({ class: 'cm-handlebars' });

/** The ranges of the "{{ … }}" spans of `text` that hold no brace inside. */
export function handlebarsSpans(text: string): { from: number; to: number }[] {
  const spans: { from: number; to: number }[] = [];
  for (const match of text.matchAll(HANDLEBARS)) spans.push({ from: match.index ?? 0, to: (match.index ?? 0) + match[0].length });
  return spans;
}

function decorate(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges) {
    const text = view.state.doc.sliceString(from, to);
    for (const span of handlebarsSpans(text)) builder.add(from + span.from, from + span.to, mark);
  }
  return builder.finish();
}

const handlebarsHighlight = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = decorate(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = decorate(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

const theme = EditorView.theme({
  '&': {
    fontSize: 'var(--font-size-sm)',
    background: 'var(--color-bg-secondary)',
    border: '1px solid var(--color-border)',
    borderRadius: 'var(--border-radius-md)',
  },
  '&.cm-focused': { outline: 'none', borderColor: 'var(--color-accent)' },
  '.cm-content': { fontFamily: 'var(--font-mono)', color: 'var(--color-text-primary)', padding: 'var(--spacing-sm) var(--spacing-md)' },
  '.cm-handlebars': { color: 'var(--placeholder-color)' },
});

export interface TemplateFieldHandle {
  insertAtCursor(text: string): void;
  focus(): void;
}

export interface TemplateFieldProps {
  readonly value: string;
  onChange(value: string): void;
  readonly placeholder?: string;
  readonly disabled?: boolean;
  readonly 'aria-label': string;
}

export const TemplateField = forwardRef<TemplateFieldHandle, TemplateFieldProps>(function TemplateField({ value, onChange, placeholder, disabled = false, 'aria-label': label }, ref) {
  const host = useRef<HTMLDivElement | null>(null);
  const view = useRef<EditorView | null>(null);
  const editable = useRef(new Compartment());
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;

  useEffect(() => {
    if (host.current === null) return undefined;
    const extensions: Extension[] = [
      history(),
      keymap.of([...defaultKeymap, ...historyKeymap]),
      EditorView.lineWrapping,
      handlebarsHighlight,
      theme,
      EditorView.contentAttributes.of({ 'aria-label': label, 'aria-multiline': 'true', role: 'textbox' }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) onChangeRef.current(update.state.doc.toString());
      }),
    ];
    if (placeholder !== undefined) extensions.push(placeholderText(placeholder));
    view.current = new EditorView({ parent: host.current, state: EditorState.create({ doc: value, extensions: [...extensions, editable.current.of(EditorView.editable.of(!disabled))] }) });
    return () => {
      view.current?.destroy();
      view.current = null;
    };
    // The editor is made once; later values and the disabled flag reach it through the effects below.
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const editor = view.current;
    if (editor === null) return;
    const current = editor.state.doc.toString();
    if (current !== value) editor.dispatch({ changes: { from: 0, to: current.length, insert: value } });
  }, [value]);

  useEffect(() => {
    const editor = view.current;
    if (editor === null) return;
    editor.dispatch({ effects: editable.current.reconfigure(EditorView.editable.of(!disabled)) });
  }, [disabled]);

  useImperativeHandle(ref, () => ({
    insertAtCursor: (text: string) => {
      const editor = view.current;
      if (editor === null) return;
      const { from, to } = editor.state.selection.main;
      editor.dispatch({ changes: { from, to, insert: text }, selection: { anchor: from + text.length } });
      editor.focus();
    },
    focus: () => view.current?.focus(),
  }));

  return <div ref={host} data-testid="template-field" />;
});
