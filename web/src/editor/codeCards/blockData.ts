// The fenced code blocks of a Markdown document as plain data: what a card shows, where the block
// lies and which of its lines are body lines. Everything here reads the state only.

import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';
import { findLanguage } from './highlight';

export type DiagramMode = 'dark' | 'light';

export interface CodeBlock {
  readonly language: string;
  readonly code: string;
  readonly from: number;
  readonly to: number;
  /** The position where the code starts (the start of the first body line). */
  readonly codeFrom: number;
  readonly languageAvailable: boolean;
  readonly diagram: DiagramMode | null;
}

const FENCE_LINE = /^ {0,3}(`{3,}|~{3,})\s*$/;

/** Whether a line is a closing fence: up to three spaces and three or more backquotes or tildes. */
export function isFenceLine(text: string): boolean {
  return FENCE_LINE.test(text);
}

/**
 * The block nodes a fenced code block can sit in: the walk enters only these, so a table, a paragraph
 * or a heading is passed over as one node however many nodes it holds.
 */
const CONTAINERS: ReadonlySet<string> = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);

/** The block of one FencedCode node. */
function readBlock(state: EditorState, node: SyntaxNode, diagramMode: DiagramMode | null): CodeBlock {
  const info = node.getChild('CodeInfo');
  const language = info === null ? '' : state.doc.sliceString(info.from, info.to).trim();
  const first = state.doc.lineAt(node.from);
  const last = state.doc.lineAt(node.to);
  const lines: string[] = [];
  // An unclosed block ends in a body line: that line is code too.
  const lastIsBody = last.number > first.number && !isFenceLine(last.text);
  const end = lastIsBody ? last.number : last.number - 1;
  for (let n = first.number + 1; n <= end; n += 1) lines.push(state.doc.line(n).text);
  const codeFrom = first.number < state.doc.lines ? state.doc.line(first.number + 1).from : first.to;
  const description = findLanguage(language);
  return {
    language,
    code: lines.join('\n'),
    from: node.from,
    to: node.to,
    codeFrom: Math.min(codeFrom, node.to),
    languageAvailable: description?.support !== undefined,
    diagram: language === 'mermaid' ? diagramMode : null,
  };
}

/** The fenced code blocks whose nodes overlap from..to (ends included), in order. */
export function fencedBlocksIn(state: EditorState, from: number, to: number, diagramMode: DiagramMode | null): CodeBlock[] {
  const blocks: CodeBlock[] = [];
  syntaxTree(state).iterate({
    from,
    to,
    enter: (node) => {
      if (node.name === 'FencedCode') {
        if (node.to >= from && node.from <= to) blocks.push(readBlock(state, node.node, diagramMode));
        return false;
      }
      return CONTAINERS.has(node.name) ? undefined : false;
    },
  });
  return blocks;
}

/** The fenced code blocks of the document, in order. */
export function fencedBlocks(state: EditorState, diagramMode: DiagramMode | null): CodeBlock[] {
  return fencedBlocksIn(state, 0, state.doc.length, diagramMode);
}

/** The block containing `pos` (its ends included), or null. */
export function blockAt(blocks: readonly CodeBlock[], pos: number): CodeBlock | null {
  for (const block of blocks) if (block.from <= pos && pos <= block.to) return block;
  return null;
}

/** The line numbers of a block's body: from after the opening fence to before the closing one. */
export function bodyLines(state: EditorState, block: CodeBlock): { first: number; last: number } | null {
  const first = state.doc.lineAt(block.from).number;
  const lastLine = state.doc.lineAt(block.to);
  const last = isFenceLine(lastLine.text) && lastLine.number > first ? lastLine.number - 1 : lastLine.number;
  if (last < first + 1) return null;
  return { first: first + 1, last };
}
