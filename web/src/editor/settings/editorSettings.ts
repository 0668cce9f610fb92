// The user's editor settings and how they become the editor's look: font families and size, the
// width of the text column, wrapping and the diagram switch.

import { isAlwaysWrappedPath } from '../../files/fileKinds';
import type { ContentWidth, EditorSettingsRecord, EditorSettingsView } from '../../ipc/editorSettingsRecord';

export type { ContentWidth };

/** The settings as the back end answers them (its record and the fonts' families), any field unknown. */
export type EditorSettings = Partial<EditorSettingsView>;

/** A change of the stored settings: the back end changes the fields it names and keeps the others. */
export type EditorSettingsChange = Partial<Omit<EditorSettingsRecord, 'defaults_version'>>;

export const CONTENT_WIDTHS: Readonly<Record<ContentWidth, string>> = { narrow: '31em', default: '37em', wide: '45em', full: 'none' };
export const DEFAULT_BASE_SIZE = 15;
export const MIN_FONT_SIZE = 10;
export const MAX_FONT_SIZE = 32;

export const THEME_DEFAULTS = {
  fontFamily: 'system-ui, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif',
  codeFontFamily: "'JetBrains Mono', 'SF Mono', Menlo, Consolas, monospace",
  fontSize: 16,
  ligatures: false,
} as const;

export type EditorLayout = 'document' | 'code';

export interface ThemeOptions {
  readonly fontFamily: string;
  readonly codeFontFamily: string;
  readonly fontSize: number;
  readonly ligatures: boolean;
  readonly layout: EditorLayout;
}

export interface EditorAppearance {
  readonly theme: ThemeOptions;
  readonly cssVariables: Readonly<Record<string, string>>;
  readonly lineWrapping: boolean;
  readonly renderMermaid: boolean;
  /** Changes of this key rebuild the editor; everything else is applied in place. */
  readonly fontKey: string;
  readonly baseSize: number;
}

/** The CSS length of the text column; an unknown or missing value is the default width. */
export function contentWidthCss(value: string | undefined): string {
  return CONTENT_WIDTHS[(value ?? 'default') as ContentWidth] ?? CONTENT_WIDTHS.default;
}

export function clampFontSize(size: number): number {
  return Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, size));
}

/** The look of the editor for a file from the settings (null while unknown) and the zoom offset. */
export function editorAppearance(settings: EditorSettings | null, filePath: string, zoomOffset: number): EditorAppearance {
  const prose = isAlwaysWrappedPath(filePath) || !/\.[^/]+$/.test(filePath.slice(filePath.lastIndexOf('/') + 1));
  const layout: EditorLayout = prose ? 'document' : 'code';
  const baseSize = typeof settings?.font_size === 'number' && Number.isFinite(settings.font_size) ? settings.font_size : DEFAULT_BASE_SIZE;
  const fontSize = clampFontSize(baseSize + zoomOffset);
  const proseFamily = settings?.prose_font_family;
  const codeFamily = settings?.code_font_family;
  const known = typeof proseFamily === 'string' && proseFamily !== '' && typeof codeFamily === 'string' && codeFamily !== '';
  const ligatures = !prose && settings?.font_code_ligatures === true;
  const theme: ThemeOptions = known
    ? { fontFamily: prose ? proseFamily : codeFamily, codeFontFamily: codeFamily, fontSize, ligatures, layout }
    : { ...THEME_DEFAULTS, layout };
  const cssVariables: Record<string, string> = {
    '--editor-content-width': contentWidthCss(settings?.content_width),
    '--editor-code-features': ligatures ? '"liga" 1, "calt" 1' : '"liga" 0, "calt" 0',
  };
  if (typeof codeFamily === 'string' && codeFamily !== '') cssVariables['--editor-code-font'] = codeFamily;
  return {
    theme,
    cssVariables,
    lineWrapping: prose || settings?.code_word_wrap === true,
    renderMermaid: settings?.render_mermaid !== false,
    fontKey: JSON.stringify([theme.fontFamily, theme.codeFontFamily, baseSize, theme.ligatures]),
    baseSize,
  };
}
