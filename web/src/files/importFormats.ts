// The formats the program opens from other programs, as the back end's table declares them:
// importFormats.json is held to that table by a back-end test
// (tests/convert/import_formats_test.cpp), so a format is added in one place.

import importFormats from './importFormats.json';

/** How the page shows a file of the format. */
export type PreviewKind = 'pdf' | 'docx' | 'html-converted' | 'html-raw' | 'legacy';

export interface ImportFormat {
  readonly extension: string;
  readonly preview: PreviewKind;
  /** Opening the file makes a Markdown draft of it. */
  readonly opensConverted: boolean;
  /** The back end converts it to Markdown. */
  readonly converts: boolean;
}

export const IMPORT_FORMATS = importFormats as readonly ImportFormat[];

const BY_EXTENSION: ReadonlyMap<string, ImportFormat> = new Map(IMPORT_FORMATS.map((format) => [format.extension, format]));

/** The format of a lower-cased extension; undefined for any other. */
export function importFormatOf(extension: string | null): ImportFormat | undefined {
  return extension === null ? undefined : BY_EXTENSION.get(extension);
}

/** The extensions of the formats that satisfy `test`. */
export function importExtensions(test: (format: ImportFormat) => boolean): string[] {
  return IMPORT_FORMATS.filter(test).map((format) => format.extension);
}
