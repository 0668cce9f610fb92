// What the live rendering of a Markdown document shows, computed from the editor state alone: the
// markers it hides, the inline and line classes it adds, the bullets and check boxes it draws, and
// the hidden markers that the caret treats as edges. The view plugin turns this into decorations;
// the caret rules and the tests read it directly.
//
// Nothing inside a fenced or indented code block is touched, and a marker that overlaps a revealed
// span stays visible.

import type { EditorState } from '@codemirror/state';
import type { SyntaxNodeRef } from '@lezer/common';
import { parseListLine } from '../markdown/listLine';
import { CODE_BLOCK_NODES, treeUpTo } from '../markdown/codeBlocks';

export interface TextRange {
  readonly from: number;
  readonly to: number;
}

export interface MarkRange extends TextRange {
  readonly className: string;
}

export interface LineClass {
  /** The start of the line. */
  readonly line: number;
  readonly className: string;
}

export interface GlyphRange extends TextRange {
  readonly glyph: string;
}

export interface CheckboxRange extends TextRange {
  readonly checked: boolean;
}

/** A hidden marker as the caret sees it: an opening one's inner edge is its end, a closing one's its start. */
export interface EdgeRange extends TextRange {
  readonly side: 'open' | 'close';
}

export interface LiveRanges {
  readonly hidden: TextRange[];
  readonly marks: MarkRange[];
  readonly lines: LineClass[];
  readonly bullets: GlyphRange[];
  readonly checkboxes: CheckboxRange[];
  readonly placeholders: TextRange[];
  readonly edges: EdgeRange[];
}

export const BULLET_GLYPHS = ['•', '◦', '▪'] as const;
export const PLACEHOLDER_NAME = '[A-Z][A-Z0-9_]*(?::[a-z]+)?';
const PLACEHOLDER_TEXT = new RegExp(`^${PLACEHOLDER_NAME}$`);
const TEMPLATE_PLACEHOLDER = new RegExp(`\\{\\{${PLACEHOLDER_NAME}\\}\\}|\\[${PLACEHOLDER_NAME}\\]`, 'g');
const STANDALONE_BOX = /^([ \t]*)\[([ xX])\]\s/;
const FALLBACKS: readonly { pattern: RegExp; node: string; className: string }[] = [
  { pattern: /\*\*[^*\n]+\*\*/g, node: 'StrongEmphasis', className: 'cm-md-bold' },
  { pattern: /~~[^~\n]+~~/g, node: 'Strikethrough', className: 'cm-md-strike' },
];

const INLINE_STYLES: Readonly<Record<string, { className: string; double: string | null }>> = {
  StrongEmphasis: { className: 'cm-md-bold', double: '**|__' },
  Emphasis: { className: 'cm-md-italic', double: null },
  Strikethrough: { className: 'cm-md-strike', double: '~~' },
};

/** The bullet glyph for a bullet mark nested in `bulletLists` bullet lists. */
export function bulletGlyph(bulletLists: number): string {
  const depth = Math.max(0, bulletLists - 1);
  return BULLET_GLYPHS[Math.min(depth, BULLET_GLYPHS.length - 1)] ?? '▪';
}

export function isPlaceholderName(text: string): boolean {
  return PLACEHOLDER_TEXT.test(text);
}

const overlaps = (a: TextRange, b: TextRange) => a.from < b.to && b.from < a.to;

class Collector {
  readonly hidden: TextRange[] = [];
  readonly marks: MarkRange[] = [];
  readonly lines: LineClass[] = [];
  readonly bullets: GlyphRange[] = [];
  readonly checkboxes: CheckboxRange[] = [];
  readonly placeholders: TextRange[] = [];
  readonly edges: EdgeRange[] = [];
  private readonly lineSeen = new Set<string>();

  constructor(private readonly revealed: readonly TextRange[]) {}

  isRevealed(range: TextRange): boolean {
    return this.revealed.some((span) => overlaps(span, range));
  }

  /** Hides a marker unless it is revealed; answers whether it was hidden. */
  hide(from: number, to: number, side: 'open' | 'close' | null): boolean {
    if (to <= from || this.isRevealed({ from, to })) return false;
    this.hidden.push({ from, to });
    if (side !== null) this.edges.push({ from, to, side });
    return true;
  }

  mark(from: number, to: number, className: string): void {
    if (to > from) this.marks.push({ from, to, className });
  }

  lineClass(line: number, className: string): void {
    const key = `${line}:${className}`;
    if (this.lineSeen.has(key)) return;
    this.lineSeen.add(key);
    this.lines.push({ line, className });
  }

  result(): LiveRanges {
    const byStart = <T extends TextRange>(list: T[]) => list.sort((a, b) => a.from - b.from || a.to - b.to);
    return {
      hidden: byStart(this.hidden),
      marks: byStart(this.marks),
      lines: this.lines.sort((a, b) => a.line - b.line),
      bullets: byStart(this.bullets),
      checkboxes: byStart(this.checkboxes),
      placeholders: byStart(this.placeholders),
      edges: byStart(this.edges),
    };
  }
}

function childrenOf(node: SyntaxNodeRef, name: string) {
  const found: { from: number; to: number }[] = [];
  const cursor = node.node.cursor();
  if (!cursor.firstChild()) return found;
  do {
    if (cursor.name === name) found.push({ from: cursor.from, to: cursor.to });
  } while (cursor.nextSibling());
  return found;
}

function countAncestors(node: SyntaxNodeRef, name: string): number {
  let count = 0;
  for (let parent = node.node.parent; parent !== null; parent = parent.parent) if (parent.name === name) count += 1;
  return count;
}

/** Standalone task boxes of the lines in `ranges` (outside code), by the position of their "[". */
function standaloneBoxes(state: EditorState, ranges: readonly TextRange[], code: readonly TextRange[]): Map<number, CheckboxRange> {
  const boxes = new Map<number, CheckboxRange>();
  for (const range of ranges) {
    for (let pos = range.from; pos <= range.to; ) {
      const line = state.doc.lineAt(pos);
      const match = STANDALONE_BOX.exec(line.text);
      if (match !== null && parseListLine(line.text) === null) {
        const from = line.from + (match[1]?.length ?? 0);
        const box = { from, to: from + 3, checked: match[2] !== ' ' };
        if (!code.some((block) => overlaps(block, box))) boxes.set(from, box);
      }
      pos = line.to + 1;
    }
  }
  return boxes;
}

/** The live rendering of the `ranges` of the document (usually the visible ones). */
export function computeLiveRanges(state: EditorState, ranges: readonly TextRange[], revealed: readonly TextRange[] = []): LiveRanges {
  const out = new Collector(revealed);
  const doc = state.doc;
  const end = ranges.reduce((max, range) => Math.max(max, range.to), 0);
  const tree = treeUpTo(state, Math.min(doc.length, end));
  const code: TextRange[] = [];
  const inlineCode: TextRange[] = [];
  const rendered = new Set<string>();
  const handledBoxes = new Set<number>();

  // Code regions first, so the later passes can leave them alone.
  for (const range of ranges) {
    tree.iterate({
      from: range.from,
      to: range.to,
      enter: (node) => {
        if (CODE_BLOCK_NODES.has(node.name)) {
          code.push({ from: node.from, to: node.to });
          return false;
        }
        if (node.name === 'InlineCode') inlineCode.push({ from: node.from, to: node.to });
        return undefined;
      },
    });
  }
  const boxes = standaloneBoxes(state, ranges, code);

  for (const range of ranges) {
    tree.iterate({
      from: range.from,
      to: range.to,
      enter: (node) => {
        if (CODE_BLOCK_NODES.has(node.name)) return false;
        const name = node.name;
        const style = INLINE_STYLES[name];
        if (style !== undefined) {
          const text = doc.sliceString(node.from, node.to);
          const size = style.double !== null && new RegExp(`^(${style.double.replace(/[*~]/g, '\\$&')})`).test(text) ? 2 : 1;
          if (node.to - node.from >= size * 2) {
            out.mark(node.from + size, node.to - size, style.className);
            out.hide(node.from, node.from + size, 'open');
            out.hide(node.to - size, node.to, 'close');
            rendered.add(`${name}:${node.from}:${node.to}`);
          }
          return undefined;
        }
        switch (name) {
          case 'InlineCode': {
            const marks = childrenOf(node, 'CodeMark');
            const open = marks[0];
            const close = marks.length > 1 ? marks[marks.length - 1] : undefined;
            if (open !== undefined && close !== undefined) {
              out.mark(open.to, close.from, 'cm-md-code');
              out.hide(open.from, open.to, 'open');
              out.hide(close.from, close.to, 'close');
            }
            return false;
          }
          case 'Link': {
            if (boxes.has(node.from)) return false;
            const marks = childrenOf(node, 'LinkMark');
            const open = marks[0];
            const closeBracket = marks.find((mark, index) => index > 0 && doc.sliceString(mark.from, mark.to) === ']');
            if (open === undefined || doc.sliceString(open.from, open.to) !== '[' || closeBracket === undefined) return undefined;
            const hasUrl = childrenOf(node, 'URL').length > 0 || marks.some((mark) => doc.sliceString(mark.from, mark.to) === '(');
            if (hasUrl) {
              out.mark(open.to, closeBracket.from, 'cm-md-link');
              out.hide(open.from, open.to, 'open');
              out.hide(closeBracket.from, node.to, 'close');
            } else if (!isPlaceholderName(doc.sliceString(open.to, closeBracket.from))) {
              out.mark(open.to, closeBracket.from, 'cm-md-link');
              out.hide(open.from, open.to, 'open');
            }
            return undefined;
          }
          case 'HeaderMark': {
            const parent = node.node.parent;
            const level = parent !== null ? /^ATXHeading([1-6])$/.exec(parent.name)?.[1] : undefined;
            if (level === undefined) return undefined;
            const line = doc.lineAt(node.from);
            out.lineClass(line.from, `cm-md-heading${Math.min(Number(level), 4)}`);
            if (node.from !== line.from) return undefined;
            const after = doc.sliceString(node.to, node.to + 1);
            out.hide(node.from, after === ' ' || after === '\t' ? node.to + 1 : node.to, 'open');
            return undefined;
          }
          case 'QuoteMark': {
            const line = doc.lineAt(node.from);
            out.lineClass(line.from, 'cm-md-quote');
            const after = doc.sliceString(node.to, node.to + 1);
            out.hide(node.from, after === ' ' ? node.to + 1 : node.to, 'open');
            return undefined;
          }
          case 'HorizontalRule': {
            if (out.isRevealed(node)) return undefined;
            out.lineClass(doc.lineAt(node.from).from, 'cm-md-hr');
            out.hide(node.from, node.to, 'open');
            return undefined;
          }
          case 'ListMark': {
            const list = node.node.parent?.parent;
            if (list?.name === 'OrderedList') {
              out.mark(node.from, node.to, 'cm-md-list-marker');
            } else if (list?.name === 'BulletList' && parseListLine(doc.lineAt(node.from).text) !== null) {
              if (out.isRevealed(node)) out.mark(node.from, node.to, 'cm-md-list-marker');
              else out.bullets.push({ from: node.from, to: node.to, glyph: bulletGlyph(countAncestors(node, 'BulletList')) });
            }
            return undefined;
          }
          case 'TaskMarker': {
            handledBoxes.add(node.from);
            if (!out.isRevealed(node)) {
              const text = doc.sliceString(node.from, node.to);
              out.checkboxes.push({ from: node.from, to: node.to, checked: text === '[x]' || text === '[X]' });
            }
            return undefined;
          }
          default:
            return undefined;
        }
      },
    });
  }

  const outsideCode = (range: TextRange) => !code.some((block) => overlaps(block, range));
  const outsideAnyCode = (range: TextRange) => outsideCode(range) && !inlineCode.some((span) => overlaps(span, range));
  const startsOutsideCode = (from: number) => ![...code, ...inlineCode].some((block) => block.from <= from && from < block.to);

  for (const range of ranges) {
    // Letter and roman list markers, which the syntax tree does not know.
    for (let pos = range.from; pos <= range.to; ) {
      const line = doc.lineAt(pos);
      const parsed = parseListLine(line.text);
      if (parsed !== null && /^[A-Za-z]+\.$/.test(parsed.marker)) {
        const marker = { from: line.from + parsed.indent, to: line.from + parsed.indent + parsed.marker.length };
        if (outsideCode(marker)) out.mark(marker.from, marker.to, 'cm-md-list-marker');
      }
      pos = line.to + 1;
    }

    const text = doc.sliceString(range.from, range.to);
    for (const fallback of FALLBACKS) {
      for (const match of text.matchAll(fallback.pattern)) {
        const from = range.from + (match.index ?? 0);
        const to = from + match[0].length;
        if (rendered.has(`${fallback.node}:${from}:${to}`) || !outsideAnyCode({ from, to })) continue;
        out.mark(from + 2, to - 2, fallback.className);
        out.hide(from, from + 2, null);
        out.hide(to - 2, to, null);
      }
    }
    for (const match of text.matchAll(TEMPLATE_PLACEHOLDER)) {
      const from = range.from + (match.index ?? 0);
      if (startsOutsideCode(from)) out.placeholders.push({ from, to: from + match[0].length });
    }
  }

  for (const box of boxes.values()) {
    if (handledBoxes.has(box.from) || out.isRevealed(box)) continue;
    if (ranges.some((range) => range.from <= box.from && box.from <= range.to)) out.checkboxes.push(box);
  }
  return out.result();
}

/** The hidden markers of one line that the caret treats as edges. */
export function edgeRangesOfLine(state: EditorState, lineNumber: number, revealed: readonly TextRange[]): EdgeRange[] {
  const line = state.doc.line(lineNumber);
  return computeLiveRanges(state, [{ from: line.from, to: line.to }], revealed).edges.filter((edge) => edge.from >= line.from && edge.to <= line.to);
}
