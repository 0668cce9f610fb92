// Card or source for every fenced code block: the block's lines with their card-shaped classes while
// a selection is inside it, else one block card in its place. Rebuilt only when what decides this
// changed; a caret moving within the same open block keeps the decorations. A card that shows the same
// as before is the same widget object, wherever an edit moved it, so it is never drawn again for
// typing elsewhere; its presses look up the block where it now stands.

import { EditorState, StateField, type Range, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import type { CodeBlock } from '../../editor/codeCards/blockData';
import { colorSchemeChangedEffect, fencedBlocksField, fencedBlocksOf } from '../../editor/codeCards/blocksField';
import { CodeCardWidget, FenceFooterWidget, FenceHeaderWidget } from './cardWidget';
import { languageLoadedEffect } from '../../editor/codeCards/highlight';
import { keyboardSelectionField, openSourceEffect } from '../../editor/codeCards/selectionFlag';
import { recordsField, markersOver } from '../../markers/api';
import { chartsChanged, diagramInput } from '../../charts/api';
import { calculationVariablesOf } from '../../calculations/api';

export { colorSchemeChangedEffect };

interface Cards {
  readonly blocks: readonly CodeBlock[];
  readonly decorations: DecorationSet;
  /** What the selection decides: per block, open or not and whether a fence line holds a caret. */
  readonly selectionKey: string;
  /** The cards shown, by what each shows. */
  readonly widgets: ReadonlyMap<string, CodeCardWidget>;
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

/** `previous` holds the cards shown before: one that shows the same is used again. */
function build(state: EditorState, previous: Cards | null): Cards {
  const blocks = fencedBlocksOf(state);
  const records = state.field(recordsField, false) ?? [];
  const ranges: Range<Decoration>[] = [];
  const widgets = new Map<string, CodeCardWidget>();
  for (const block of blocks) {
    if (isSourceOpen(state, block)) {
      sourceDecorations(state, block, ranges);
      continue;
    }
    const source = state.doc.sliceString(block.from, block.to);
    const diagram = block.diagram === null ? null : diagramInput(state, block, block.diagram);
    const made = new CodeCardWidget(block, source, block.diagram === null ? markersOver(records, block) : [], diagram);
    const widget = widgets.get(made.identity) ?? previous?.widgets.get(made.identity) ?? made;
    widgets.set(widget.identity, widget);
    ranges.push(Decoration.replace({ widget, block: true }).range(block.from, block.to));
  }
  return { blocks, decorations: Decoration.set(ranges, true), selectionKey: selectionKey(state, blocks), widgets };
}

/**
 * Whether the calculations changed (a diagram may show their values): an edit that only moves their
 * lines keeps the very same result.
 */
function calculationsChanged(tr: Transaction): boolean {
  return calculationVariablesOf(tr.startState) !== calculationVariablesOf(tr.state);
}

function needsRebuild(tr: Transaction, cards: Cards): boolean {
  if (tr.reconfigured || fencedBlocksOf(tr.startState) !== fencedBlocksOf(tr.state)) return true;
  if (tr.startState.readOnly !== tr.state.readOnly) return true;
  if (tr.startState.field(recordsField, false) !== tr.state.field(recordsField, false)) return true;
  if (chartsChanged(tr.startState, tr.state)) return true;
  if (tr.docChanged && cards.blocks.some((block) => block.diagram !== null) && calculationsChanged(tr)) return true;
  return tr.effects.some((effect) => effect.is(languageLoadedEffect) || effect.is(colorSchemeChangedEffect) || effect.is(openSourceEffect));
}

export const codeCardsField = StateField.define<Cards>({
  create: (state) => build(state, null),
  update(cards, tr) {
    if (needsRebuild(tr, cards)) return build(tr.state, cards);
    // The blocks did not move: the decorations follow the text as they are.
    const mapped = tr.docChanged ? { ...cards, decorations: cards.decorations.map(tr.changes) } : cards;
    if (tr.selection === undefined) return mapped;
    const key = selectionKey(tr.state, cards.blocks);
    return key === cards.selectionKey ? mapped : build(tr.state, cards);
  },
  provide: (field) => EditorView.decorations.from(field, (cards) => cards.decorations),
});

/** The fenced code blocks of the document. */
export function codeBlocksOf(state: EditorState): readonly CodeBlock[] {
  return fencedBlocksOf(state);
}
