// Image lines shown as pictures: an image that stands alone on its line, with a picture URL, and no
// selection on that line, is replaced by a block widget. The resolver's context (roots, the draft's
// import, the application data folder) arrives by effect. Only the lines whose text could be a lone
// image are looked at: they are found once, then kept through each edit, which reads again only the
// lines it touched, so that a keystroke does not walk the whole document.

import { syntaxTree } from '@codemirror/language';
import { StateEffect, StateField, type EditorState, type Range, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import { hostPathFacet } from '../hostPathFacet';
import { isPictureUrl, parseImageReference } from './imageReference';
import { resolveImage, type ResolverContext } from './imageResolver';
import { PictureWidget } from './imageWidget';

export type ImageContext = Omit<ResolverContext, 'hostPath'>;

export const imageContextEffect = StateEffect.define<ImageContext>();

const EMPTY_CONTEXT: ImageContext = { roots: null, importId: null, appDataPath: null };

export const imageContextField = StateField.define<ImageContext>({
  create: () => EMPTY_CONTEXT,
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(imageContextEffect)) value = effect.value;
    return value;
  },
});

interface ImageLine {
  readonly from: number;
  readonly to: number;
  readonly alt: string;
  readonly url: string;
  readonly width: number | null;
}

interface Pictures {
  /** The starts of the lines whose text could be a lone image, kept through edits. */
  readonly candidates: readonly number[];
  readonly lines: readonly ImageLine[];
  readonly decorations: DecorationSet;
  readonly selectionKey: string;
}

/** A line whose text could hold nothing but an image; the syntax tree then says whether it does. */
const CANDIDATE = /^\s*!\[.*\)\s*$/;

function candidatesIn(doc: Text, from: number, to: number, out: number[]): void {
  for (let pos = from; pos <= to; ) {
    const line = doc.lineAt(pos);
    if (CANDIDATE.test(line.text)) out.push(line.from);
    pos = line.to + 1;
  }
}

/** The image line starting at `lineFrom`, when the line holds nothing but a picture image. */
function imageLineAt(state: EditorState, lineFrom: number): ImageLine | null {
  const line = state.doc.lineAt(lineFrom);
  let found: ImageLine | null = null;
  let done = false;
  syntaxTree(state).iterate({
    from: line.from,
    to: line.to,
    enter: (node) => {
      if (done) return false;
      if (node.name !== 'Image') return undefined;
      done = true;
      if (node.from < line.from || node.to > line.to) return false;
      if (line.text.slice(0, node.from - line.from).trim() !== '' || line.text.slice(node.to - line.from).trim() !== '') return false;
      const reference = parseImageReference(state.doc.sliceString(node.from, node.to));
      if (reference !== null && isPictureUrl(reference.url)) found = { from: line.from, to: line.to, ...reference };
      return false;
    },
  });
  return found;
}

function allCandidates(state: EditorState): number[] {
  const out: number[] = [];
  candidatesIn(state.doc, 0, state.doc.length, out);
  return out;
}

/** The candidates moved through an edit, those on the lines it touched read again from the text. */
function movedCandidates(candidates: readonly number[], tr: Transaction): number[] {
  const doc = tr.state.doc;
  const touched: { from: number; to: number }[] = [];
  tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    touched.push({ from: doc.lineAt(fromB).from, to: doc.lineAt(toB).to });
  });
  const out: number[] = [];
  for (const start of candidates) {
    const mapped = tr.changes.mapPos(start, 1);
    if (!touched.some((range) => mapped >= range.from && mapped <= range.to)) out.push(mapped);
  }
  for (const range of touched) candidatesIn(doc, range.from, range.to, out);
  out.sort((a, b) => a - b);
  return out.filter((start, index) => index === 0 || out[index - 1] !== start);
}

function linesOf(state: EditorState, candidates: readonly number[]): ImageLine[] {
  const lines: ImageLine[] = [];
  for (const start of candidates) {
    const line = imageLineAt(state, start);
    if (line !== null) lines.push(line);
  }
  return lines;
}

/** The lines that hold nothing but a picture image. */
export function imageLines(state: EditorState): ImageLine[] {
  return linesOf(state, allCandidates(state));
}

const touched = (state: EditorState, line: ImageLine) => state.selection.ranges.some((range) => range.from <= line.to && range.to >= line.from);

function selectionKey(state: EditorState, lines: readonly ImageLine[]): string {
  return lines.map((line) => (touched(state, line) ? '1' : '0')).join('');
}

function build(state: EditorState, candidates: readonly number[], lines: readonly ImageLine[]): Pictures {
  const context = { ...state.field(imageContextField), hostPath: state.facet(hostPathFacet) };
  const ranges: Range<Decoration>[] = [];
  for (const line of lines) {
    if (touched(state, line)) continue;
    const resolution = resolveImage(line.url, context);
    if (resolution.kind === 'source') continue;
    const widget = new PictureWidget({
      alt: line.alt,
      url: line.url,
      width: line.width,
      candidates: resolution.kind === 'files' ? resolution.candidates : [],
      error: resolution.kind === 'error' ? resolution.reason : null,
    });
    ranges.push(Decoration.replace({ widget, block: true }).range(line.from, line.to));
  }
  return { candidates, lines, decorations: Decoration.set(ranges, true), selectionKey: selectionKey(state, lines) };
}

const sameLine = (a: ImageLine, b: ImageLine) => a.alt === b.alt && a.url === b.url && a.width === b.width && a.to - a.from === b.to - b.from;

/** Whether the new lines are the earlier ones, each moved by the edit and otherwise the same. */
function onlyMoved(before: readonly ImageLine[], after: readonly ImageLine[], tr: Transaction): boolean {
  return before.length === after.length && before.every((line, index) => sameLine(line, after[index]!) && tr.changes.mapPos(line.from, 1) === after[index]!.from);
}

function contextChanged(tr: Transaction): boolean {
  return tr.reconfigured || tr.startState.facet(hostPathFacet) !== tr.state.facet(hostPathFacet) || tr.effects.some((effect) => effect.is(imageContextEffect));
}

export const picturesField = StateField.define<Pictures>({
  create: (state) => {
    const candidates = allCandidates(state);
    return build(state, candidates, linesOf(state, candidates));
  },
  update(pictures, tr) {
    const state = tr.state;
    const treeChanged = syntaxTree(tr.startState) !== syntaxTree(state);
    if (!tr.docChanged && !treeChanged) {
      if (contextChanged(tr)) return build(state, pictures.candidates, pictures.lines);
      if (tr.selection === undefined) return pictures;
      return selectionKey(state, pictures.lines) === pictures.selectionKey ? pictures : build(state, pictures.candidates, pictures.lines);
    }
    const candidates = tr.docChanged ? movedCandidates(pictures.candidates, tr) : pictures.candidates;
    const lines = candidates.length === 0 && pictures.lines.length === 0 ? pictures.lines : linesOf(state, candidates);
    if (contextChanged(tr) || !onlyMoved(pictures.lines, lines, tr)) return build(state, candidates, lines);
    // The same pictures, moved with the text: the decorations follow it unless the selection reaches one.
    const moved: Pictures = { candidates, lines, decorations: pictures.decorations.map(tr.changes), selectionKey: pictures.selectionKey };
    return selectionKey(state, lines) === pictures.selectionKey ? moved : build(state, candidates, lines);
  },
  provide: (field) => EditorView.decorations.from(field, (pictures) => pictures.decorations),
});
