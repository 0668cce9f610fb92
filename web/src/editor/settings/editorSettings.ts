// The user's editor settings and how they become the editor's look: font families and size, the
// width of the text column, wrapping and the diagram switch.

import { isAlwaysWrappedPath } from '../../files/fileKinds';

export type ContentWidth = 'narrow' | 'default' | 'wide' | 'full';

export interface EditorSettings {
  readonly font_prose?: string;
  readonly font_code?: string;
  readonly font_code_ligatures?: boolean;
  readonly font_size?: number;
  readonly content_width?: string;
  readonly code_word_wrap?: boolean;
  readonly render_mermaid?: boolean;
  readonly theme?: string;
  readonly defaults_version?: number;
  readonly prose_font_family?: string;
  readonly code_font_family?: string;
}

/** The nine fields the back end stores (the two families are read only). */
export const STORED_FIELDS = [
  'font_prose',
  'font_code',
  'font_code_ligatures',
  'font_size',
  'content_width',
  'code_word_wrap',
  'render_mermaid',
  'theme',
  'defaults_version',
] as const;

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

/** The record an update sends: every stored field from the change, else from the current settings. */
export function settingsUpdate(current: EditorSettings | null, change: Partial<EditorSettings>): Record<string, unknown> {
  const record: Record<string, unknown> = {};
  for (const field of STORED_FIELDS) {
    if (field === 'defaults_version') record[field] = current?.defaults_version;
    else record[field] = field in change ? change[field] : current?.[field];
  }
  return record;
}
