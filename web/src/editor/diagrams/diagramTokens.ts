// The design tokens a diagram is drawn with, read from the page's CSS variables, with the values used
// when a variable is empty.

export type TokenReader = (name: string) => string;

const DEFAULTS: Record<string, { light: string; dark: string }> = {
  '--chart-series-1': { light: '#5248a2', dark: '#9896d9' },
  '--chart-series-2': { light: '#9f2400', dark: '#f27539' },
  '--chart-series-3': { light: '#00675a', dark: '#45b3a5' },
  '--chart-series-4': { light: '#7b4c00', dark: '#95ab00' },
  '--chart-series-5': { light: '#922b5c', dark: '#d480a9' },
  '--chart-series-6': { light: '#005e8c', dark: '#00ade4' },
  '--chart-series-7': { light: '#1e6a00', dark: '#23bc69' },
  '--chart-series-8': { light: '#7f2c91', dark: '#c57ae7' },
  '--chart-surface': { light: '#ffffff', dark: '#1a1a1a' },
  '--chart-node-fill': { light: '#f2f2f2', dark: '#2a2a2a' },
  '--chart-node-fill-active': { light: '#e4e4e4', dark: '#3a3a3a' },
  '--chart-line': { light: '#757575', dark: '#828282' },
  '--chart-text': { light: '#1a1a1a', dark: '#e2e2e2' },
  '--chart-text-muted': { light: '#555555', dark: '#acacac' },
  '--chart-text-on-fill': { light: '#ffffff', dark: '#1a1a1a' },
  '--color-error': { light: '#c04b3a', dark: '#c04b3a' },
  '--border-radius-sm': { light: '4px', dark: '4px' },
};

export interface DiagramTokens {
  readonly surface: string;
  readonly nodeFill: string;
  readonly nodeFillActive: string;
  readonly line: string;
  readonly text: string;
  readonly textMuted: string;
  readonly textOnFill: string;
  readonly error: string;
  readonly radius: string;
  readonly series: readonly string[];
}

/** The page's computed CSS variables. */
export function pageTokenReader(): TokenReader {
  const style = getComputedStyle(document.documentElement);
  return (name) => style.getPropertyValue(name);
}

export function readDiagramTokens(dark: boolean, read: TokenReader): DiagramTokens {
  const token = (name: string) => {
    const value = read(name).trim();
    return value !== '' ? value : DEFAULTS[name]![dark ? 'dark' : 'light'];
  };
  return {
    surface: token('--chart-surface'),
    nodeFill: token('--chart-node-fill'),
    nodeFillActive: token('--chart-node-fill-active'),
    line: token('--chart-line'),
    text: token('--chart-text'),
    textMuted: token('--chart-text-muted'),
    textOnFill: token('--chart-text-on-fill'),
    error: token('--color-error'),
    radius: token('--border-radius-sm'),
    series: [1, 2, 3, 4, 5, 6, 7, 8].map((n) => token(`--chart-series-${n}`)),
  };
}
