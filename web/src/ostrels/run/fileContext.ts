// The execution context of a file or one of its sections, for runs started from the Explorer: the
// text from the editor when the file is open, else from the back end.

import { ensureSessionDocumentId } from '../../documents/api';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { getActiveEditor } from '../../stores/activeEditor';
import { useDocumentsStore } from '../../stores/documentsStore';
import { getFileLabel } from '../../files/pathHelpers';
import { parseFile } from '../../ipc/files';
import { outline } from '../../ipc/api';
import { countWords } from './executionContext';
import type { ExecutionContext } from './runOstrel';
import { optional, readAnswer, shaped } from '../../ipc/answerReader';

export interface FileSection {
  /** The heading's anchor. */
  readonly number: string;
}

interface ParsedFile {
  readonly frontmatter?: { readonly tags?: unknown };
  readonly rawContent?: unknown;
}

const stringList = (value: unknown): string[] | null =>
  Array.isArray(value) && value.every((item) => typeof item === 'string') ? (value as string[]) : null;

/** The context of `path` (or of its section) and the session document id the run belongs to. */
export async function fileRunContext(path: string, section?: FileSection): Promise<{ context: ExecutionContext; documentId: string }> {
  const documentId = await ensureSessionDocumentId(path);
  const current = useCurrentDocumentStore.getState();
  const open = current.filePath === path;
  const openText = open ? (getActiveEditor(path)?.getDocText() ?? current.content) : null;
  let text: string;
  let tags: unknown = open ? current.frontmatter.tags : undefined;
  if (section !== undefined) {
    const known = open ? current.sections.find((item) => item.number === section.number) : undefined;
    text = known !== undefined && openText !== null ? openText.slice(known.from, known.end) : String(await outline.getDocumentSection(path, section.number));
  } else if (openText !== null) {
    text = openText;
  } else {
    const parsed = readAnswer('parse_document_file', await parseFile(path), shaped<ParsedFile>({ frontmatter: optional(shaped()) }));
    text = typeof parsed.rawContent === 'string' ? parsed.rawContent : '';
    tags = parsed.frontmatter?.tags;
  }
  const row = useDocumentsStore.getState().documents.find((document) => document.filePath === path);
  const name = getFileLabel(path);
  return {
    documentId,
    context: {
      content: text.trim(),
      document: {
        id: documentId,
        title: section !== undefined ? `${name} #${section.number}` : name,
        word_count: countWords(text),
        tags: stringList(tags) ?? stringList(row?.tags) ?? [],
      },
      variables: {},
    },
  };
}
