// Which view shows a previewed file, by its extension in any case.

import { extensionOf, isImageFile } from '../files/fileKinds';
import { importFormatOf } from '../files/importFormats';

export type PreviewChoice =
  | { readonly view: 'image' | 'pdf' | 'docx' }
  | { readonly view: 'html'; readonly mode: 'convert' | 'raw' }
  | { readonly view: 'unsupported'; readonly title?: string; readonly message?: string };

export const LEGACY_DOC_NOTICE = {
  title: "The legacy .doc format isn't supported.",
  message: 'Save the file as .docx in Word or LibreOffice, then re-import.',
} as const;

export function chooseView(path: string): PreviewChoice {
  if (isImageFile(path)) return { view: 'image' };
  switch (importFormatOf(extensionOf(path))?.preview) {
    case 'pdf':
      return { view: 'pdf' };
    case 'docx':
      return { view: 'docx' };
    case 'legacy':
      return { view: 'unsupported', ...LEGACY_DOC_NOTICE };
    case 'html-converted':
      return { view: 'html', mode: 'convert' };
    case 'html-raw':
      return { view: 'html', mode: 'raw' };
    default:
      return { view: 'unsupported' };
  }
}
