// The document's chart identity in the editor, and what a diagram card draws: the diagram text with
// the document's variables written in and the chart's colours. The identity is rebuilt when the
// fenced blocks, the calculations' fences or the diagram setting change, and the previous object is
// kept while its series and steps are the same, so that cards compare equal and no chart is drawn
// again.

import { StateField, type EditorState, type Transaction } from '@codemirror/state';
import { calculationFencesChanged, calculationVariablesOf, isReferenceFenceAt } from '../../calculations/api';
import type { CodeBlock } from '../../editor/codeCards/blockData';
import { fencedBlocksField, fencedBlocksOf } from '../../editor/codeCards/blocksField';
import { documentIdOf } from '../../editor/documentIdFacet';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { hostPathFacet } from '../../editor/hostPathFacet';
import { chartIdentity, sameIdentity, seriesColours, type ChartIdentity } from '../chartIdentity';
import { chartKind } from '../chartKind';
import { documentSeed } from '../hash';
import { chartSeedKey } from './seedKey';
import { chartPalette, type Scheme } from '../palette';
import { substitute } from '../substitute';

const NONE: ChartIdentity = chartIdentity([]);

/** Whether the calculations know the fence starting at `from` (a fence at the top level of the text). */
function topLevelFence(state: EditorState, from: number): boolean {
  return isReferenceFenceAt(state, state.doc.lineAt(from).number);
}

const isChart = (block: CodeBlock) => block.language === 'mermaid';

function build(state: EditorState, previous: ChartIdentity | null): ChartIdentity {
  if (!state.facet(renderMermaidFacet)) return NONE;
  const blocks = fencedBlocksOf(state).filter(isChart);
  const identity = chartIdentity(blocks.map((block) => ({ code: block.code, nested: !topLevelFence(state, block.from) })));
  return previous !== null && sameIdentity(previous, identity) ? previous : identity;
}

function changed(tr: Transaction): boolean {
  if (tr.startState.facet(renderMermaidFacet) !== tr.state.facet(renderMermaidFacet)) return true;
  if (fencedBlocksOf(tr.startState) !== fencedBlocksOf(tr.state)) return true;
  return calculationFencesChanged(tr.startState, tr.state);
}

export const chartsField = StateField.define<ChartIdentity>({
  create: (state) => build(state, null),
  update: (identity, tr) => (changed(tr) ? build(tr.state, identity) : identity),
  // The charts are read from the document's fenced blocks, which the field brings along.
  provide: () => fencedBlocksField,
});

export function chartIdentityOf(state: EditorState): ChartIdentity {
  return state.field(chartsField, false) ?? NONE;
}

export function documentSeedOf(state: EditorState): number {
  return documentSeed(chartSeedKey(documentIdOf(state)), state.facet(hostPathFacet));
}

export interface DiagramInput {
  /** The text to draw: the variables written in (for a top-level fence). */
  readonly code: string;
  /** The variable problem to show when the drawing fails for it, or null. */
  readonly problem: string | null;
  readonly colours: readonly string[] | null;
}

/** What a diagram card draws for this block in this colour scheme. */
export function diagramInput(state: EditorState, block: CodeBlock, scheme: Scheme): DiagramInput {
  const substituted = topLevelFence(state, block.from) ? substitute(block.code, calculationVariablesOf(state)) : { code: block.code, error: null };
  const identity = chartIdentityOf(state);
  const index = fencedBlocksOf(state).filter(isChart).findIndex((chart) => chart.from === block.from);
  let colours: readonly string[] | null = null;
  const series = index >= 0 ? identity.charts[index] : undefined;
  if (series !== undefined && chartKind(block.code) !== null) {
    colours = seriesColours(series, identity.keySteps, chartPalette(documentSeedOf(state), scheme));
  }
  return { code: substituted.code, problem: substituted.error, colours };
}
