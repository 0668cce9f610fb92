// Highlighting of a code card: the code parsed with its language and every token a "tok-" span.
// A language whose support is not loaded yet is loaded once; every editor that waited for it is
// asked to redraw its cards once per animation frame.

import type { LanguageDescription } from '@codemirror/language';
import { LanguageDescription as Descriptions } from '@codemirror/language';
import { StateEffect } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { classHighlighter, highlightTree } from '@lezer/highlight';
import { LANGUAGE_LIST } from '../languages';

/** Sent to an editor when a language its cards wait for has loaded. */
export const languageLoadedEffect = StateEffect.define<null>();

/** The language of an info string by name or alias, loosely matched, or null. */
export function findLanguage(name: string): LanguageDescription | null {
  if (name === '') return null;
  return Descriptions.matchLanguageName(LANGUAGE_LIST, name, true);
}

const loads = new Map<LanguageDescription, Promise<unknown>>();
const waiting = new Map<LanguageDescription, Set<EditorView>>();
const redrawQueued = new WeakSet<EditorView>();

function requestRedraw(view: EditorView): void {
  if (redrawQueued.has(view)) return;
  redrawQueued.add(view);
  requestAnimationFrame(() => {
    redrawQueued.delete(view);
    // A view that was closed meanwhile has no root any more.
    if (view.dom.isConnected) view.dispatch({ effects: languageLoadedEffect.of(null) });
  });
}

/** Loads a language once; `view` redraws its cards when it arrives. A failed load stays plain. */
export function ensureLanguage(description: LanguageDescription, view: EditorView): void {
  if (description.support !== undefined) return;
  let views = waiting.get(description);
  if (views === undefined) {
    views = new Set();
    waiting.set(description, views);
  }
  views.add(view);
  if (loads.has(description)) return;
  const load = description.load().then(
    () => {
      const ready = waiting.get(description) ?? new Set<EditorView>();
      waiting.delete(description);
      for (const waitingView of ready) requestRedraw(waitingView);
    },
    () => {
      waiting.delete(description);
    },
  );
  loads.set(description, load);
}

/** Fills `target` with the code, highlighted when its language is loaded, else as plain text. */
export function renderHighlighted(target: HTMLElement, code: string, description: LanguageDescription | null): void {
  const support = description?.support;
  if (support === undefined) {
    target.textContent = code;
    return;
  }
  const tree = support.language.parser.parse(code);
  let at = 0;
  const plain = (to: number) => {
    if (to > at) target.appendChild(document.createTextNode(code.slice(at, to)));
    at = Math.max(at, to);
  };
  highlightTree(tree, classHighlighter, (from, to, classes) => {
    plain(from);
    const span = document.createElement('span');
    span.className = classes;
    span.textContent = code.slice(from, to);
    target.appendChild(span);
    at = to;
  });
  plain(code.length);
}
