// The prose fonts an export can carry along, and the @font-face rule that embeds one in a diagram's
// SVG. The rule is made once per font; a failure is forgotten so that the next export tries again.

import { bytesToBase64 } from './base64';

export interface EmbeddableFont {
  readonly family: string;
  readonly file: string;
  readonly format: string;
  readonly mime: string;
}

export const EMBEDDABLE_FONTS: Readonly<Record<string, EmbeddableFont>> = {
  'liberation-sans': { family: 'Liberation Sans', file: '/fonts/LiberationSans-Regular.ttf', format: 'truetype', mime: 'font/ttf' },
  opendyslexic: { family: 'OpenDyslexic', file: '/fonts/OpenDyslexic-Regular.otf', format: 'opentype', mime: 'font/otf' },
  atkinson: { family: 'Atkinson Hyperlegible', file: '/fonts/Atkinson-Regular.ttf', format: 'truetype', mime: 'font/ttf' },
  lexend: { family: 'Lexend', file: '/fonts/Lexend-Regular.ttf', format: 'truetype', mime: 'font/ttf' },
};

export const isEmbeddableFont = (key: string | null | undefined): key is string => typeof key === 'string' && Object.hasOwn(EMBEDDABLE_FONTS, key);

/** The font key the PDF command takes: one of the four, else none (it then uses Liberation Sans). */
export const pdfFontKey = (key: string | null | undefined): string | undefined => (isEmbeddableFont(key) ? key : undefined);

const rules = new Map<string, Promise<string>>();

async function buildRule(font: EmbeddableFont): Promise<string> {
  const response = await fetch(font.file);
  if (!response.ok) throw new Error(`${font.file}: HTTP ${response.status}`);
  const data = bytesToBase64(new Uint8Array(await response.arrayBuffer()));
  return `@font-face{font-family:'${font.family}';src:url(data:${font.mime};base64,${data}) format('${font.format}');}`;
}

/** The @font-face rule of a prose font key, or null for a key that is not embeddable or failed. */
export async function fontFaceRule(key: string | null | undefined): Promise<string | null> {
  if (!isEmbeddableFont(key)) return null;
  let rule = rules.get(key);
  if (rule === undefined) {
    rule = buildRule(EMBEDDABLE_FONTS[key]!);
    rules.set(key, rule);
  }
  try {
    return await rule;
  } catch (error) {
    rules.delete(key);
    console.warn('[export] prose font could not be embedded:', error);
    return null;
  }
}
