// The rounded box behind each run of consecutive calculation lines, drawn below the text for the runs
// in view: from the top of the run's first line to the bottom of its last, 12 px wider than the text
// column on each side.

import { layer, type EditorView, type LayerMarker, type ViewUpdate } from '@codemirror/view';
import { measureEditor } from '../../selectionLayer/api';
import { calculationField } from './calculationField';
import { derivedOf } from './derived';

const WIDEN = 12;

class BlockMarker implements LayerMarker {
  constructor(
    readonly left: number,
    readonly top: number,
    readonly width: number,
    readonly height: number,
  ) {}

  eq(other: LayerMarker): boolean {
    return other instanceof BlockMarker && other.left === this.left && other.top === this.top && other.width === this.width && other.height === this.height;
  }

  draw(): HTMLElement {
    const element = document.createElement('div');
    element.className = 'cm-variables-block';
    this.place(element);
    return element;
  }

  update(element: HTMLElement): boolean {
    this.place(element);
    return true;
  }

  private place(element: HTMLElement): void {
    element.style.left = `${this.left}px`;
    element.style.top = `${this.top}px`;
    element.style.width = `${this.width}px`;
    element.style.height = `${this.height}px`;
  }
}

function markers(view: EditorView): readonly LayerMarker[] {
  const runs = derivedOf(view.state).runs;
  if (runs.length === 0) return [];
  const geometry = measureEditor(view);
  const doc = view.state.doc;
  const out: LayerMarker[] = [];
  const drawn = new Set<number>();
  for (const { from, to } of view.visibleRanges) {
    const firstVisible = doc.lineAt(from).number;
    const lastVisible = doc.lineAt(to).number;
    for (const run of runs) {
      if (run.toLine < firstVisible || run.fromLine > lastVisible || drawn.has(run.fromLine)) continue;
      drawn.add(run.fromLine);
      const top = view.lineBlockAt(doc.line(run.fromLine).from).top;
      const bottom = view.lineBlockAt(doc.line(run.toLine).from).bottom;
      out.push(new BlockMarker(geometry.textLeft - WIDEN, geometry.documentTop + top, geometry.textRight - geometry.textLeft + 2 * WIDEN, bottom - top));
    }
  }
  return out;
}

function needsRedraw(update: ViewUpdate): boolean {
  return update.docChanged || update.viewportChanged || update.geometryChanged || update.startState.field(calculationField, false) !== update.state.field(calculationField, false);
}

export const calculationBlocks = layer({ above: false, class: 'cm-variables-blocks', update: needsRedraw, markers });
