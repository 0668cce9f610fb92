// Image lines shown as pictures: an image that stands alone on its line, with a picture URL, and no
// selection on that line, is replaced by a block widget. The resolver's context (roots, the draft's
// import, the application data folder) arrives by effect.

import { syntaxTree } from '@codemirror/language';
import { StateEffect, StateField, type EditorState, type Range, type Transaction } from '@codemirror/state';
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
  readonly lines: readonly ImageLine[];
  readonly decorations: DecorationSet;
  readonly selectionKey: string;
}

/** The lines that hold nothing but a picture image. */
export function imageLines(state: EditorState): ImageLine[] {
  const lines: ImageLine[] = [];
  syntaxTree(state).iterate({
    enter: (node) => {
      if (node.name !== 'Image') return undefined;
      const line = state.doc.lineAt(node.from);
      if (node.to > line.to) return false;
      if (line.text.slice(0, node.from - line.from).trim() !== '' || line.text.slice(node.to - line.from).trim() !== '') return false;
      const reference = parseImageReference(state.doc.sliceString(node.from, node.to));
      if (reference === null || !isPictureUrl(reference.url)) return false;
      lines.push({ from: line.from, to: line.to, ...reference });
      return false;
    },
  });
  return lines;
}

const touched = (state: EditorState, line: ImageLine) => state.selection.ranges.some((range) => range.from <= line.to && range.to >= line.from);

function selectionKey(state: EditorState, lines: readonly ImageLine[]): string {
  return lines.map((line) => (touched(state, line) ? '1' : '0')).join('');
}

function build(state: EditorState): Pictures {
  const lines = imageLines(state);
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
      from: line.from,
      to: line.to,
    });
    ranges.push(Decoration.replace({ widget, block: true }).range(line.from, line.to));
  }
  return { lines, decorations: Decoration.set(ranges, true), selectionKey: selectionKey(state, lines) };
}

function needsRebuild(tr: Transaction): boolean {
  return (
    tr.docChanged ||
    syntaxTree(tr.startState) !== syntaxTree(tr.state) ||
    tr.startState.facet(hostPathFacet) !== tr.state.facet(hostPathFacet) ||
    tr.effects.some((effect) => effect.is(imageContextEffect))
  );
}

export const picturesField = StateField.define<Pictures>({
  create: build,
  update(pictures, tr) {
    if (needsRebuild(tr)) return build(tr.state);
    if (tr.selection === undefined) return pictures;
    return selectionKey(tr.state, pictures.lines) === pictures.selectionKey ? pictures : build(tr.state);
  },
  provide: (field) => EditorView.decorations.from(field, (pictures) => pictures.decorations),
});
