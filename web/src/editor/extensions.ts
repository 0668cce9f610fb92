// The editor's Markdown language and line wrapping, as the document editor, the manual's article view
// and the features' tests build their views with them.

import { markdown } from '@codemirror/lang-markdown';
import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { Strikethrough, Table, TaskList } from '@lezer/markdown';
import { LANGUAGE_LIST } from './languages';

/** The Markdown language with the strikethrough, task-list and table extensions; fenced code by the language list. */
export function markdownLanguage(): Extension {
  return markdown({ codeLanguages: [...LANGUAGE_LIST], extensions: [Strikethrough, TaskList, Table], addKeymap: false });
}

export function wrappingExtension(on: boolean): Extension {
  return on ? EditorView.lineWrapping : [];
}
