// The document's chart identity in the editor, and what a diagram card draws: the diagram text with
// the document's variables written in and the chart's colours. The identity is rebuilt when the
// text, the syntax tree or the diagram setting changes, and the previous object is kept while its
// series and steps are the same, so that cards compare equal and no chart is drawn again.

import { syntaxTree } from '@codemirror/language';
import { StateField, type EditorState } from '@codemirror/state';
import { calculationsOf } from '../../calculations/editor/calculationField';
import { fencedBlocks, type CodeBlock } from '../../editor/codeCards/blockData';
import { documentIdOf } from '../../editor/documentIdFacet';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { hostPathFacet } from '../../editor/hostPathFacet';
import { chartIdentity, sameIdentity, seriesColours, type ChartIdentity } from '../chartIdentity';
import { chartKind } from '../diagramText';
import { documentSeed } from '../hash';
import { chartSeedKey } from './seedKey';
import { chartPalette, type Scheme } from '../palette';
import { substitute } from '../substitute';

interface Charts {
  readonly identity: ChartIdentity;
  /** The start of each mermaid fence, in the order of `identity.charts`. */
  readonly starts: readonly number[];
}

const NONE: Charts = { identity: chartIdentity([]), starts: [] };

/** Whether the calculations know the fence starting at `from` (a fence at the top level of the text). */
function topLevelFence(state: EditorState, from: number): boolean {
  const line = state.doc.lineAt(from).number;
  return calculationsOf(state).model.excluded.some((range) => range.referenceOnly && range.fromLine === line);
}

function build(state: EditorState, previous: Charts | null): Charts {
  if (!state.facet(renderMermaidFacet)) return NONE;
  const blocks = fencedBlocks(state, 'light').filter((block) => block.language === 'mermaid');
  const identity = chartIdentity(blocks.map((block) => ({ code: block.code, nested: !topLevelFence(state, block.from) })));
  const starts = blocks.map((block) => block.from);
  if (previous !== null && sameIdentity(previous.identity, identity)) return { identity: previous.identity, starts };
  return { identity, starts };
}

export const chartsField = StateField.define<Charts>({
  create: (state) => build(state, null),
  update(charts, tr) {
    const changed =
      tr.docChanged || syntaxTree(tr.startState) !== syntaxTree(tr.state) || tr.startState.facet(renderMermaidFacet) !== tr.state.facet(renderMermaidFacet);
    return changed ? build(tr.state, charts) : charts;
  },
});

export function chartIdentityOf(state: EditorState): ChartIdentity {
  return (state.field(chartsField, false) ?? NONE).identity;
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
  const substituted = topLevelFence(state, block.from) ? substitute(block.code, calculationsOf(state)) : { code: block.code, error: null };
  const charts = state.field(chartsField, false) ?? NONE;
  const index = charts.starts.indexOf(block.from);
  let colours: readonly string[] | null = null;
  if (index >= 0 && chartKind(block.code) !== null) {
    colours = seriesColours(charts.identity.charts[index]!, charts.identity.keySteps, chartPalette(documentSeedOf(state), scheme));
  }
  return { code: substituted.code, problem: substituted.error, colours };
}
