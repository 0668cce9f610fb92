// Each line of the editor reads in the direction of its first strong character: an Arabic or
// Hebrew paragraph right to left, its full stop at its left end, and the caret moves over it as it
// reads. A line that holds right-to-left letters is given dir="auto" (the browser finds its
// direction), and the editor reads the direction of each line rather than one for the whole text;
// any other line is left to right anyway, so it is given nothing.

import { RangeSetBuilder, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';

/** Letters of the scripts written from right to left, their presentation forms and the historic ones. */
const RIGHT_TO_LEFT = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]|\uD802[\uDC00-\uDFFF]|\uD803[\uDC00-\uDFFF]|\uD83A[\uDC00-\uDFFF]|\uD83B[\uDC00-\uDFFF]/;

const autoDirection = Decoration.line({ attributes: { dir: 'auto' } });

function lineDecorations(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const doc = view.state.doc;
  let next = 0;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = Math.max(from, next); pos <= to; ) {
      const line = doc.lineAt(pos);
      if (RIGHT_TO_LEFT.test(line.text)) builder.add(line.from, line.from, autoDirection);
      pos = line.to + 1;
      next = pos;
    }
  }
  return builder.finish();
}

const directions = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = lineDecorations(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = lineDecorations(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

export function lineDirections(): Extension {
  return [EditorView.perLineTextDirection.of(true), directions];
}
