// What a dragged source gives an Ostrel: its text as the run's content, the document it comes from,
// and the selected text when it is a selection.

import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { getDocumentIdFromPath, resolveDocumentId } from '../../documents/api';
import { getActiveEditor } from '../../stores/activeEditor';
import { getFileLabel } from '../../files/pathHelpers';
import { parseFile } from '../../ipc/files';
import { outline } from '../../ipc/api';
import type { DragSource } from './sourceDrag';
import { nullable, optional, readAnswer, shaped } from '../../ipc/answerReader';

export interface SourceContext {
  readonly content: string;
  readonly document?: { readonly id: string; readonly title: string; readonly word_count: number; readonly tags: readonly string[] };
  readonly variables: Readonly<Record<string, unknown>>;
}

export interface ReadSource {
  readonly context: SourceContext;
  readonly selectionText: string | null;
  readonly contentBytes: number;
}

const NOT_ON_DISK = /^(virtual|ostrel|docs):\/\//;
const countWords = (text: string) => text.split(/\s+/).filter((word) => word !== '').length;
const stringList = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);

/** A section name as compared: without leading "#" signs and blanks. */
export const cleanSection = (name: string): string => name.replace(/^[#\s]+/, '').trim();

/** A document's title: its file name without ".md", ".markdown" or ".txt", or "Untitled". */
export function documentTitle(path: string): string {
  const name = getFileLabel(path).replace(/\.(md|markdown|txt)$/i, '');
  return name === '' ? 'Untitled' : name;
}

/** The shown name of a source's kind. */
export function sourceKindName(source: DragSource): string {
  switch (source.kind) {
    case 'selection':
      return 'Selection';
    case 'current-doc':
      return 'This document';
    case 'doc':
      return getFileLabel(source.ref.path);
    case 'section':
      return `${getFileLabel(source.ref.path)} › ${cleanSection(source.ref.section)}`;
  }
}

async function idOf(path: string): Promise<string | null> {
  const known = getDocumentIdFromPath(path);
  if (known !== null) return known;
  if (NOT_ON_DISK.test(path)) return null;
  try {
    return await resolveDocumentId(path);
  } catch (error) {
    console.warn('[sourceDrag] no document id for', path, error);
    return null;
  }
}

function openDocument(): { readonly path: string | null; readonly text: string; readonly tags: string[] } {
  const current = useCurrentDocumentStore.getState();
  return { path: current.filePath, text: current.filePath === null ? '' : (getActiveEditor(current.filePath)?.getDocText() ?? current.content), tags: stringList(current.frontmatter.tags) };
}

async function withDocument(path: string | null, title: string | null, content: string, wordCount: number, tags: readonly string[], selectionText: string | null): Promise<ReadSource> {
  const id = path === null ? null : await idOf(path);
  const document = id !== null && path !== null ? { id, title: title ?? documentTitle(path), word_count: wordCount, tags } : undefined;
  return { context: { content, ...(document !== undefined ? { document } : {}), variables: {} }, selectionText, contentBytes: new TextEncoder().encode(content).length };
}

export async function readSource(source: DragSource): Promise<ReadSource> {
  const open = openDocument();
  switch (source.kind) {
    case 'selection': {
      const text = source.text.trim();
      const content = text === '' ? open.text.trim() : text;
      return withDocument(open.path, null, content, countWords(open.text), open.tags, text === '' ? null : text);
    }
    case 'current-doc':
      return withDocument(open.path, null, open.text.trim(), countWords(open.text), open.tags, null);
    case 'doc': {
      const { path } = source.ref;
      if (open.path === path) return withDocument(path, null, open.text.trim(), countWords(open.text), open.tags, null);
      const parsed = readAnswer('parse_document_file', await parseFile(path), nullable(shaped<{ rawContent?: unknown; frontmatter?: { tags?: unknown } }>({ frontmatter: optional(shaped()) })));
      const raw = typeof parsed?.rawContent === 'string' ? parsed.rawContent : '';
      return withDocument(path, null, raw.trim(), countWords(raw), stringList(parsed?.frontmatter?.tags), null);
    }
    case 'section': {
      const { path, section } = source.ref;
      const title = `${documentTitle(path)} › ${cleanSection(section)}`;
      let text = '';
      const known = open.path === path ? useCurrentDocumentStore.getState().sections.find((item) => item.number === section) : undefined;
      if (known !== undefined && known.from >= 0 && known.end >= known.from && known.end <= open.text.length) text = open.text.slice(known.from, known.end);
      else {
        try {
          const answer = await outline.getDocumentSection(path, section);
          text = typeof answer === 'string' ? answer : '';
        } catch (error) {
          console.warn('[sourceDrag] could not read the section', section, 'of', path, error);
        }
      }
      return withDocument(path, title, text.trim(), countWords(text), open.path === path ? open.tags : [], null);
    }
  }
}
