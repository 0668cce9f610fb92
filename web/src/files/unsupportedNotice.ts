// The notice shown for a file the page cannot show, chosen by its extension.

import { extensionOf, UNSUPPORTED_EXTENSIONS } from './fileKinds';
import { FILE_MANAGER_NAME } from './platform';

export interface FileNotice {
  readonly kind: keyof typeof UNSUPPORTED_EXTENSIONS | 'binary';
  readonly title: string;
  readonly message: string;
}

const IWORK: Readonly<Record<string, { app: string; target: string }>> = {
  pages: { app: 'Pages', target: 'PDF or Word' },
  numbers: { app: 'Numbers', target: 'PDF or CSV' },
  key: { app: 'Keynote', target: 'PDF' },
};

/** The title and message for a file that is not a text document. */
export function unsupportedFileNotice(path: string): FileNotice {
  const extension = extensionOf(path) ?? '';
  const iwork = IWORK[extension];
  if (iwork !== undefined) {
    return {
      kind: 'iwork',
      title: `Ostrel can't open ${iwork.app} documents.`,
      message: `In ${iwork.app} choose File > Export To > ${iwork.target}, then open the export here.`,
    };
  }
  const is = (kind: keyof typeof UNSUPPORTED_EXTENSIONS) => (UNSUPPORTED_EXTENSIONS[kind] as readonly string[]).includes(extension);
  if (is('office')) {
    return {
      kind: 'office',
      title: "Spreadsheets and presentations can't be opened here.",
      message: 'Export to PDF, or to CSV for a spreadsheet, then open the export.',
    };
  }
  if (is('media')) {
    return { kind: 'media', title: 'Ostrel works with documents.', message: "Video and audio files can't be opened here." };
  }
  if (is('archive')) {
    return { kind: 'archive', title: 'This is an archive.', message: `Unpack it in ${FILE_MANAGER_NAME} and open the documents inside.` };
  }
  if (is('design')) {
    return { kind: 'design', title: "Design files can't be opened here.", message: 'Export to PDF or an image and open the export.' };
  }
  if (is('ebook')) {
    return { kind: 'ebook', title: "EPUB books can't be opened yet.", message: 'Convert the book to PDF to read it here.' };
  }
  return {
    kind: 'binary',
    title: "This file isn't a text document.",
    message: 'Ostrel opens Markdown, text, PDF, Word, RTF, ODT, HTML and images.',
  };
}
