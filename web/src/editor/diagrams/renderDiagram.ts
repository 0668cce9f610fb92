// Turning a diagram text into SVG with mermaid, loaded on the first diagram as its own chunk. Diagram
// text comes from documents (imports, AI edits), so mermaid runs at its strict security level: output
// sanitised, no click callbacks, no HTML labels, and no diagram directive may loosen that.

import type { Mermaid } from 'mermaid';
import { ganttLayout, themeCss, themeVariables, DEFAULT_FONT_FAMILY, type Typography } from './diagramTheme';
import { pageTokenReader, readDiagramTokens, type TokenReader } from './diagramTokens';

export interface RenderOptions {
  readonly dark: boolean;
  readonly readToken?: TokenReader;
  readonly typography?: Typography;
}

export type RenderResult = { readonly ok: true; readonly svg: string } | { readonly ok: false; readonly error: string };

let loading: Promise<Mermaid> | null = null;
let lastInitialised = '';
let counter = 0;

function loadMermaid(): Promise<Mermaid> {
  if (loading === null) {
    loading = import('mermaid').then((module) => module.default);
    // A failed load is tried again on the next diagram.
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

/** The editor content's font family and 0.9 of its size (14 px when it cannot be read). */
function editorTypography(): Typography {
  const content = document.querySelector('.cm-content');
  if (content === null) return { fontFamily: DEFAULT_FONT_FAMILY, fontSize: 14 };
  const style = getComputedStyle(content);
  const size = Number.parseFloat(style.fontSize);
  return { fontFamily: style.fontFamily || DEFAULT_FONT_FAMILY, fontSize: Number.isFinite(size) ? size * 0.9 : 14 };
}

/** The first non-empty line of a failure message, at most 200 characters. */
export function diagramErrorText(message: string | undefined): string {
  const first = (message ?? '')
    .split('\n')
    .map((line) => line.trim())
    .find((line) => line !== '');
  if (first === undefined) return 'Invalid diagram';
  return first.length > 200 ? `${first.slice(0, 197)}…` : first;
}

function initialise(mermaid: Mermaid, options: RenderOptions): void {
  const tokens = readDiagramTokens(options.dark, options.readToken ?? pageTokenReader());
  const typography = options.typography ?? editorTypography();
  const fontSize = Math.max(12, Math.round(typography.fontSize));
  const variables = themeVariables(options.dark, tokens, { fontFamily: typography.fontFamily || DEFAULT_FONT_FAMILY, fontSize });
  const css = themeCss(tokens);
  const key = JSON.stringify([variables, css, fontSize]);
  if (key === lastInitialised) return;
  lastInitialised = key;
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: 'strict',
    htmlLabels: false,
    flowchart: { htmlLabels: false },
    // A text that does not parse or draw throws from render as it stands, with nothing drawn for it:
    // render parses the text itself, so no separate parse is needed before it.
    suppressErrorRendering: true,
    secure: ['secure', 'securityLevel', 'startOnLoad', 'maxTextSize', 'suppressErrorRendering', 'maxEdges', 'htmlLabels'],
    theme: 'base',
    themeVariables: variables,
    themeCSS: css,
    gantt: ganttLayout(fontSize),
  });
}

function removeLeftovers(id: string): void {
  document.getElementById(id)?.remove();
  document.getElementById(`d${id}`)?.remove();
}

/** Renders a diagram text; a failure answers the shortened error text. */
export async function renderDiagram(text: string, options: RenderOptions): Promise<RenderResult> {
  const mermaid = await loadMermaid();
  initialise(mermaid, options);
  counter += 1;
  const id = `cm-mermaid-${counter}`;
  try {
    const { svg } = await mermaid.render(id, text);
    return { ok: true, svg };
  } catch (error) {
    removeLeftovers(id);
    return { ok: false, error: diagramErrorText(error instanceof Error ? error.message : String(error ?? '')) };
  }
}

/** Whether a diagram text parses. */
export async function diagramParses(text: string): Promise<boolean> {
  const mermaid = await loadMermaid();
  try {
    return (await mermaid.parse(text, { suppressErrors: true })) !== false;
  } catch {
    return false;
  }
}
