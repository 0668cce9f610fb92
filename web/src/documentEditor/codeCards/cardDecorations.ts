// Card or source for every fenced code block: the block's lines with their card-shaped classes while
// a selection is inside it, else one block card in its place. Rebuilt only when what decides this
// changed; a caret moving within the same open block keeps the decorations.

import { syntaxTree } from '@codemirror/language';
import { EditorState, StateEffect, StateField, type Range, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { fencedBlocks, type CodeBlock, type DiagramMode } from '../../editor/codeCards/blockData';
import { CodeCardWidget, FenceFooterWidget, FenceHeaderWidget } from './cardWidget';
import { languageLoadedEffect } from '../../editor/codeCards/highlight';
import { keyboardSelectionField, openSourceEffect } from '../../editor/codeCards/selectionFlag';
import { currentColorScheme } from '../../theme/colorScheme';
import { recordsField } from '../../markers/display/markerFields';
import { markersOver } from '../../editor/codeCards/codeMarkers';
import { diagramInput } from '../../charts/editor/chartsField';

/** Sent when the colour scheme changed: diagrams are drawn again in the other mode. */
export const colorSchemeChangedEffect = StateEffect.define<null>();

interface Cards {
  readonly blocks: readonly CodeBlock[];
  readonly decorations: DecorationSet;
  /** What the selection decides: per block, open or not and whether a fence line holds a caret. */
  readonly selectionKey: string;
}

function diagramMode(state: EditorState): DiagramMode | null {
  return state.facet(renderMermaidFacet) ? currentColorScheme() : null;
}

/** Whether the selection shows the block's source. */
export function isSourceOpen(state: EditorState, block: CodeBlock): boolean {
  if (state.readOnly) return false;
  const keyboard = state.field(keyboardSelectionField, false) ?? false;
  return state.selection.ranges.some((range) => (range.empty || keyboard) && range.from >= block.from && range.to <= block.to);
}

function caretOnLine(state: EditorState, from: number, to: number): boolean {
  return state.selection.ranges.some((range) => range.head >= from && range.head <= to);
}

function selectionKey(state: EditorState, blocks: readonly CodeBlock[]): string {
  let key = '';
  for (const block of blocks) {
    if (!isSourceOpen(state, block)) {
      key += '0';
      continue;
    }
    const first = state.doc.lineAt(block.from);
    const last = state.doc.lineAt(block.to);
    key += `1${caretOnLine(state, first.from, first.to) ? 'a' : ''}${caretOnLine(state, last.from, last.to) ? 'z' : ''}`;
  }
  return key;
}

const lineClass = (className: string) => Decoration.line({ class: className });
const FIRST = lineClass('cm-codeblock-source cm-codeblock-source-first');
const LAST = lineClass('cm-codeblock-source cm-codeblock-source-last');
const LAST_COLLAPSED = lineClass('cm-codeblock-source cm-codeblock-source-last cm-codeblock-source-last-collapsed');
const BODY = 'cm-codeblock-source';

function sourceDecorations(state: EditorState, block: CodeBlock, out: Range<Decoration>[]): void {
  const first = state.doc.lineAt(block.from);
  const last = state.doc.lineAt(block.to);
  out.push(FIRST.range(first.from));
  if (first.length > 0 && !caretOnLine(state, first.from, first.to)) {
    out.push(Decoration.replace({ widget: new FenceHeaderWidget(block.language, block.code) }).range(first.from, first.to));
  }
  const bodyEnd = last.number > first.number ? last.number - 1 : first.number;
  for (let n = first.number + 1; n <= bodyEnd; n += 1) {
    const classes = [BODY];
    if (n === first.number + 1) classes.push('cm-codeblock-source-body-first');
    if (n === bodyEnd) classes.push('cm-codeblock-source-body-last');
    out.push(lineClass(classes.join(' ')).range(state.doc.line(n).from));
  }
  if (last.number === first.number) return;
  if (last.length > 0 && !caretOnLine(state, last.from, last.to)) {
    out.push(LAST_COLLAPSED.range(last.from));
    out.push(Decoration.replace({ widget: new FenceFooterWidget() }).range(last.from, last.to));
  } else {
    out.push(LAST.range(last.from));
  }
}

function build(state: EditorState): Cards {
  const blocks = fencedBlocks(state, diagramMode(state));
  const records = state.field(recordsField, false) ?? [];
  const ranges: Range<Decoration>[] = [];
  for (const block of blocks) {
    if (isSourceOpen(state, block)) {
      sourceDecorations(state, block, ranges);
      continue;
    }
    const source = state.doc.sliceString(block.from, block.to);
    const diagram = block.diagram === null ? null : diagramInput(state, block, block.diagram);
    const widget = new CodeCardWidget(block, source, block.diagram === null ? markersOver(records, block) : [], diagram);
    ranges.push(Decoration.replace({ widget, block: true }).range(block.from, block.to));
  }
  return { blocks, decorations: Decoration.set(ranges, true), selectionKey: selectionKey(state, blocks) };
}

function needsRebuild(tr: Transaction): boolean {
  if (tr.docChanged || syntaxTree(tr.startState) !== syntaxTree(tr.state)) return true;
  if (tr.startState.facet(renderMermaidFacet) !== tr.state.facet(renderMermaidFacet)) return true;
  if (tr.startState.readOnly !== tr.state.readOnly) return true;
  if (tr.startState.field(recordsField, false) !== tr.state.field(recordsField, false)) return true;
  return tr.effects.some((effect) => effect.is(languageLoadedEffect) || effect.is(colorSchemeChangedEffect) || effect.is(openSourceEffect));
}

export const codeCardsField = StateField.define<Cards>({
  create: build,
  update(cards, tr) {
    if (needsRebuild(tr)) return build(tr.state);
    if (tr.selection === undefined && !tr.reconfigured) return cards;
    const key = selectionKey(tr.state, cards.blocks);
    return key === cards.selectionKey ? cards : build(tr.state);
  },
  provide: (field) => EditorView.decorations.from(field, (cards) => cards.decorations),
});

/** The fenced code blocks as last built. */
export function codeBlocksOf(state: EditorState): readonly CodeBlock[] {
  return state.field(codeCardsField, false)?.blocks ?? fencedBlocks(state, null);
}
