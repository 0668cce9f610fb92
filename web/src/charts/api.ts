// What other parts of the page use of the charts: the editor layer and what a diagram card draws,
// the templates of the insert menu, variable substitution, the chart colours of an export's diagrams
// and the export renderer.

import type { EditorState } from '@codemirror/state';
import type { VariablesResult } from '../calculations/api';
import { chartIdentity, seriesColours } from './chartIdentity';
import { chartKind } from './chartKind';
import { exportRenderer } from './exportRenderer';
import { documentSeed } from './hash';
import { chartPalette } from './palette';
import { chartsField } from './editor/chartsField';
import { substitute } from './substitute';

export { chartTemplates, type ChartTemplate } from './templates';
export { chartSeedKey } from './editor/seedKey';
export { charts } from './editor/charts';
export { diagramInput, type DiagramInput } from './editor/chartsField';
export { applyChartColours } from './applyColours';
export { withNamesAsZero } from './substitute';

/** Whether the chart identity (the series and their colour steps) differs between two states. */
export function chartsChanged(before: EditorState, after: EditorState): boolean {
  return before.field(chartsField, false) !== after.field(chartsField, false);
}

/** Opaque chart colours of one diagram. */
export interface ChartColours {
  readonly __chartColours: true;
}

interface ColoursBox extends ChartColours {
  readonly colours: readonly string[];
}

export function substituteVariables(code: string, variables: VariablesResult): { readonly code: string; readonly used: readonly string[]; readonly error: string | null } {
  return substitute(code, variables);
}

/** Chart colours for every diagram of one export (null for a diagram that is not a chart). */
export function chartColoursForDiagrams(diagrams: readonly string[], seed: string, scheme: 'light' | 'dark'): readonly (ChartColours | null)[] {
  const identity = chartIdentity(diagrams.map((code) => ({ code, nested: false })));
  const palette = chartPalette(documentSeed(seed), scheme);
  return diagrams.map((code, index): ColoursBox | null =>
    chartKind(code) === null ? null : { __chartColours: true, colours: seriesColours(identity.charts[index]!, identity.keySteps, palette) },
  );
}

/** The export renderer: diagram text and its colours to SVG text, or null when it cannot be drawn. */
export function createExportRenderer(proseFontFamily: string): (diagram: string, colours: ChartColours | null) => Promise<string | null> {
  const render = exportRenderer(proseFontFamily);
  return (diagram, colours) => render(diagram, colours === null ? null : (colours as ColoursBox).colours);
}
