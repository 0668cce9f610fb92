// The calculation model and the diagram export renderer as the export pre-pass uses them.
// Filled by the calculations module.

import { renderDiagram } from '../editor/diagrams/renderDiagram';

export interface LineResult {
  readonly text: string;
  readonly isError: boolean;
}
/** One calculation line of a document as the export pre-pass needs it (1-based line numbers). */
export interface CalculationLine {
  readonly line: number;
  readonly source: string;
  readonly comment: string | null;
  readonly result: LineResult | null;
}
export interface CalculationScope {
  readonly __calculationScope: true;
}
export interface VariablesResult {
  readonly __variablesResult: true;
}
export interface DocumentCalculations {
  readonly lines: readonly CalculationLine[];
  readonly scope: CalculationScope;
  readonly variables: VariablesResult;
}
export interface ChartColours {
  readonly __chartColours: true;
}

const NO_SCOPE = { __calculationScope: true } as const;
const NO_VARIABLES = { __variablesResult: true } as const;

/** Build the model from the whole text and evaluate it. */
export function calculateDocument(text: string): DocumentCalculations {
  void text;
  return { lines: [], scope: NO_SCOPE, variables: NO_VARIABLES };
}

export function substituteVariables(code: string, variables: VariablesResult): { readonly code: string; readonly used: readonly string[]; readonly error: string | null } {
  void variables;
  return { code, used: [], error: null };
}

/** Chart colours for every diagram of one export (null for a diagram that is not a chart). */
export function chartColoursForDiagrams(diagrams: readonly string[], seed: string, scheme: 'light' | 'dark'): readonly (ChartColours | null)[] {
  void seed;
  void scheme;
  return diagrams.map(() => null);
}

/** The export renderer: diagram text and its colours to SVG text, or null when it cannot be drawn. */
export function createExportRenderer(proseFontFamily: string): (diagram: string, colours: ChartColours | null) => Promise<string | null> {
  return async (diagram) => {
    const result = await renderDiagram(diagram, { dark: false, typography: { fontFamily: proseFontFamily, fontSize: 14 } });
    return result.ok ? result.svg : null;
  };
}
