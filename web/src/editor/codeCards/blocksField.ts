// The fenced code blocks of the document, kept through edits. A change moves the blocks it leaves
// alone (the same objects where they did not move) and reads again only the blocks on the lines it
// touched; when it opens or closes a fence, so that the tree's blocks after it differ from the earlier
// ones, the reading goes on over every earlier block the new ones overlap until the two agree again.
// When the syntax tree reaches further than before (the parser catching up after an edit) the newly
// covered part is read the same way. Anything that changes what every block is (the diagram setting,
// the colour scheme, a code language arriving) reads the whole document again.

import { syntaxTree } from '@codemirror/language';
import { StateEffect, StateField, type ChangeDesc, type EditorState, type Transaction } from '@codemirror/state';
import { currentColorScheme } from '../../theme/colorScheme';
import { renderMermaidFacet } from '../renderMermaidFacet';
import { fencedBlocks, fencedBlocksIn, type CodeBlock, type DiagramMode } from './blockData';
import { languageLoadedEffect } from './highlight';

/** Sent when the colour scheme changed: diagrams are drawn again in the other mode. */
export const colorSchemeChangedEffect = StateEffect.define<null>();

export function diagramModeOf(state: EditorState): DiagramMode | null {
  return state.facet(renderMermaidFacet) ? currentColorScheme() : null;
}

/** The block moved through a change that does not touch it. */
function moved(block: CodeBlock, changes: ChangeDesc): CodeBlock {
  const from = changes.mapPos(block.from, 1);
  const to = changes.mapPos(block.to, -1);
  if (from === block.from && to === block.to) return block;
  return { ...block, from, to, codeFrom: block.codeFrom + (from - block.from) };
}

/** The blocks moved through a change; the same list when none of them moved. */
function movedAll(blocks: readonly CodeBlock[], changes: ChangeDesc): readonly CodeBlock[] {
  const next = blocks.map((block) => moved(block, changes));
  return next.every((block, index) => block === blocks[index]) ? blocks : next;
}

const overlaps = (block: CodeBlock, from: number, to: number) => block.from <= to && block.to >= from;

/** The blocks with those on from..to (and whatever their new reading overlaps) read again from the tree. */
function reread(state: EditorState, blocks: readonly CodeBlock[], from: number, to: number, mode: DiagramMode | null): readonly CodeBlock[] {
  const fresh: CodeBlock[] = [];
  let scanFrom = from;
  let scanTo = to;
  for (;;) {
    for (const block of fencedBlocksIn(state, scanFrom, scanTo, mode)) {
      const last = fresh[fresh.length - 1];
      if (last === undefined || block.from > last.from) fresh.push(block);
    }
    let end = scanTo;
    for (const block of fresh) end = Math.max(end, block.to);
    for (const block of blocks) if (overlaps(block, from, end)) end = Math.max(end, block.to);
    if (end === scanTo) break;
    scanFrom = scanTo;
    scanTo = end;
  }
  const start = Math.min(from, fresh[0]?.from ?? from);
  const before = blocks.filter((block) => block.to < start);
  const after = blocks.filter((block) => block.from > scanTo);
  if (fresh.length === 0 && before.length + after.length === blocks.length) return blocks;
  return [...before, ...fresh, ...after];
}

/** The lines holding from..to, as a range of positions. */
function linesOf(state: EditorState, from: number, to: number): { from: number; to: number } {
  return { from: state.doc.lineAt(from).from, to: state.doc.lineAt(to).to };
}

function readsEverything(tr: Transaction): boolean {
  if (tr.reconfigured || tr.startState.facet(renderMermaidFacet) !== tr.state.facet(renderMermaidFacet)) return true;
  return tr.effects.some((effect) => effect.is(languageLoadedEffect) || effect.is(colorSchemeChangedEffect));
}

function update(blocks: readonly CodeBlock[], tr: Transaction): readonly CodeBlock[] {
  const state = tr.state;
  if (readsEverything(tr)) return fencedBlocks(state, diagramModeOf(state));
  const before = syntaxTree(tr.startState);
  const tree = syntaxTree(state);
  if (!tr.docChanged && before === tree) return blocks;
  const mode = diagramModeOf(state);
  let next = blocks;
  if (tr.docChanged) {
    let from = state.doc.length;
    let to = 0;
    tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
      from = Math.min(from, fromB);
      to = Math.max(to, toB);
    });
    const touched = linesOf(state, from, Math.max(from, to));
    next = reread(state, movedAll(blocks, tr.changes), touched.from, touched.to, mode);
  }
  if (before === tree) return next;
  // The tree of the same text with the same extent parsed differently (a nested language arrived).
  const covered = tr.docChanged ? tr.changes.mapPos(before.length, 1) : before.length;
  if (!tr.docChanged && tree.length === covered) return fencedBlocks(state, mode);
  if (tree.length === covered) return next;
  // Everything from the line where the shorter of the two trees ended is read again.
  const edge = Math.min(covered, tree.length, state.doc.length);
  const grown = linesOf(state, edge, Math.min(Math.max(covered, tree.length), state.doc.length));
  return reread(state, next, grown.from, grown.to, mode);
}

/** The fenced code blocks of the document, in order. */
export const fencedBlocksField = StateField.define<readonly CodeBlock[]>({
  create: (state) => fencedBlocks(state, diagramModeOf(state)),
  update,
});

/** The fenced code blocks of the state (read afresh where the field is not installed). */
export function fencedBlocksOf(state: EditorState): readonly CodeBlock[] {
  return state.field(fencedBlocksField, false) ?? fencedBlocks(state, diagramModeOf(state));
}
