// The editor's Markdown language and line wrapping, as the document editor, the manual's article view
// and the features' tests build their views with them.

import { markdown } from '@codemirror/lang-markdown';
import { Language, LanguageSupport } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { Strikethrough, Table, TaskList } from '@lezer/markdown';
import { LANGUAGE_LIST } from './languages';
import { TableRowReparser } from './tableRowReparse';

/**
 * The Markdown language with the strikethrough, task-list and table extensions; fenced code by the
 * language list; an edit inside one table row re-parses that row alone.
 */
export function markdownLanguage(): Extension {
  const support = markdown({ codeLanguages: [...LANGUAGE_LIST], extensions: [Strikethrough, TaskList, Table], addKeymap: false });
  const language = new Language(support.language.data, new TableRowReparser(support.language.parser), [], support.language.name);
  return new LanguageSupport(language, support.support);
}

export function wrappingExtension(on: boolean): Extension {
  return on ? EditorView.lineWrapping : [];
}
