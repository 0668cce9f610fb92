import { describe, expect, it } from 'vitest';
import {
  extensionForImageMime,
  extensionOf,
  imageMimeType,
  isAlwaysWrappedPath,
  isConvertibleFile,
  isDocumentPath,
  isImportableFile,
  isMarkdownViewPath,
  isPlaybookPath,
  isPreviewableFile,
  isSpecialPath,
} from './fileKinds';
import { unsupportedFileNotice } from './unsupportedNotice';

describe('file kinds', () => {
  it.each([
    ['/a/b.MD', 'md'],
    ['/a/.bashrc', null],
    ['/a.b/c', null],
    ['/a/b.tar.gz', 'gz'],
  ])('extensionOf(%s) = %j', (path, extension) => {
    expect(extensionOf(path)).toBe(extension);
  });

  it('sorts paths into kinds', () => {
    const kinds = (path: string) => ({
      document: isDocumentPath(path),
      importable: isImportableFile(path),
      previewable: isPreviewableFile(path),
      convertible: isConvertibleFile(path),
    });
    expect(kinds('/x/a.md')).toEqual({ document: true, importable: false, previewable: false, convertible: false });
    expect(kinds('/x/a.pdf')).toEqual({ document: false, importable: true, previewable: true, convertible: true });
    expect(kinds('/x/a.doc')).toEqual({ document: false, importable: true, previewable: true, convertible: false });
    expect(kinds('/x/a.epub')).toEqual({ document: false, importable: false, previewable: true, convertible: false });
    expect(kinds('/x/a.zip')).toEqual({ document: false, importable: false, previewable: true, convertible: false });
    expect(kinds('/x/a.PNG')).toEqual({ document: false, importable: false, previewable: true, convertible: false });
    expect(kinds('/x/a.htm')).toEqual({ document: false, importable: false, previewable: true, convertible: true });
  });

  it('knows playbooks by their suffix only when there is a name before it', () => {
    expect(isPlaybookPath('/x/nda.Playbook.MD')).toBe(true);
    expect(isPlaybookPath('/x/.playbook.md')).toBe(false);
    expect(isPlaybookPath('/x/nda.md')).toBe(false);
  });

  it('maps images to MIME types and back', () => {
    expect(imageMimeType('/a.jpeg')).toBe('image/jpeg');
    expect(imageMimeType('/a.bmp')).toBe('application/octet-stream');
    expect(extensionForImageMime('image/jpeg')).toBe('jpg');
    expect(extensionForImageMime('image/svg+xml')).toBeNull();
  });

  it('tells special paths, Markdown views and wrapping apart', () => {
    expect(isSpecialPath('settings://')).toBe(true);
    expect(isSpecialPath('/a/b.md')).toBe(false);
    expect(isMarkdownViewPath('virtual://1-0')).toBe(true);
    expect(isMarkdownViewPath('/a/b.txt')).toBe(true);
    expect(isMarkdownViewPath('/a/b.rtf')).toBe(false);
    expect(isAlwaysWrappedPath('/a/b.rtf')).toBe(true);
  });
});

describe('unsupportedFileNotice', () => {
  it.each([
    ['/a/b.pages', 'iwork', "Ostrel can't open Pages documents.", 'In Pages choose File > Export To > PDF or Word, then open the export here.'],
    ['/a/b.key', 'iwork', "Ostrel can't open Keynote documents.", 'In Keynote choose File > Export To > PDF, then open the export here.'],
    ['/a/b.xlsx', 'office', "Spreadsheets and presentations can't be opened here.", 'Export to PDF, or to CSV for a spreadsheet, then open the export.'],
    ['/a/b.zip', 'archive', 'This is an archive.', 'Unpack it in the file manager and open the documents inside.'],
    ['/a/b.exe', 'binary', "This file isn't a text document.", 'Ostrel opens Markdown, text, PDF, Word, RTF, ODT, HTML and images.'],
  ])('%s', (path, kind, title, message) => {
    expect(unsupportedFileNotice(path)).toEqual({ kind, title, message });
  });
});
