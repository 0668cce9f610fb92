// The live rendering of Markdown documents as editor decorations, rebuilt for the visible ranges
// whenever the text, the viewport, the revealed spans or the syntax tree change (after an edit the
// parse has not yet reached the view's end for, once it has). Hidden markers,
// bullets and check boxes are atomic for the caret.

import { syntaxTree } from '@codemirror/language';
import { RangeSet, type Extension, type Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { computeLiveRanges, type TextRange } from './liveRanges';
import { revealedSpansField } from './revealedSpans';
import { BulletWidget, CheckboxWidget } from './checkbox';

const hiddenMarker = Decoration.replace({});
const markCache = new Map<string, Decoration>();
const lineCache = new Map<string, Decoration>();
const markOf = (className: string) => {
  let decoration = markCache.get(className);
  if (decoration === undefined) {
    decoration = Decoration.mark({ class: className });
    markCache.set(className, decoration);
  }
  return decoration;
};
const lineOf = (className: string) => {
  let decoration = lineCache.get(className);
  if (decoration === undefined) {
    decoration = Decoration.line({ class: className });
    lineCache.set(className, decoration);
  }
  return decoration;
};
const placeholderMark = Decoration.mark({ class: 'cm-template-placeholder' });

interface Built {
  readonly decorations: DecorationSet;
  readonly atomic: DecorationSet;
  /** The template placeholders of the same reading, which their own plugin draws. */
  readonly placeholders: DecorationSet;
}

function build(view: EditorView): Built {
  const revealed = view.state.field(revealedSpansField, false) ?? [];
  const live = computeLiveRanges(view.state, view.visibleRanges, revealed);
  const ranges: Range<Decoration>[] = [];
  const atomic: Range<Decoration>[] = [];
  for (const line of live.lines) ranges.push(lineOf(line.className).range(line.line));
  for (const mark of live.marks) ranges.push(markOf(mark.className).range(mark.from, mark.to));
  for (const hidden of live.hidden) {
    const range = hiddenMarker.range(hidden.from, hidden.to);
    ranges.push(range);
    atomic.push(range);
  }
  for (const bullet of live.bullets) {
    const range = Decoration.replace({ widget: new BulletWidget(bullet.glyph) }).range(bullet.from, bullet.to);
    ranges.push(range);
    atomic.push(range);
  }
  for (const box of live.checkboxes) {
    const range = Decoration.replace({ widget: new CheckboxWidget(box.checked, box.from) }).range(box.from, box.to);
    ranges.push(range);
    atomic.push(range);
  }
  return { decorations: Decoration.set(ranges, true), atomic: Decoration.set(atomic, true), placeholders: placeholderSet(live.placeholders) };
}

const placeholderSet = (placeholders: readonly TextRange[]) => Decoration.set(placeholders.map((range) => placeholderMark.range(range.from, range.to)), true);

/** The end of what the view draws. */
const drawnEnd = (view: EditorView) => view.visibleRanges.reduce((end, range) => Math.max(end, range.to), 0);

const livePlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    atomic: DecorationSet;
    placeholders: DecorationSet;

    constructor(view: EditorView) {
      const built = build(view);
      this.decorations = built.decorations;
      this.atomic = built.atomic;
      this.placeholders = built.placeholders;
    }

    update(update: ViewUpdate) {
      const revealedChanged = update.startState.field(revealedSpansField, false) !== update.state.field(revealedSpansField, false);
      const tree = syntaxTree(update.state);
      if (!(update.docChanged || update.viewportChanged || revealedChanged || syntaxTree(update.startState) !== tree)) return;
      // An edit the parse has not yet followed to the end of the view moves what is drawn with the
      // text, as the syntax colours do; the parse goes on between frames, and its tree reading the
      // view brings the drawing up to date. Forcing the parse here put it into every keystroke.
      if (update.docChanged && !update.viewportChanged && !revealedChanged && tree.length < drawnEnd(update.view)) {
        this.decorations = this.decorations.map(update.changes);
        this.atomic = this.atomic.map(update.changes);
        this.placeholders = this.placeholders.map(update.changes);
        return;
      }
      const built = build(update.view);
      this.decorations = built.decorations;
      this.atomic = built.atomic;
      this.placeholders = built.placeholders;
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** The live-rendering decorations. */
export function liveRendering(): Extension {
  return livePlugin;
}

/** Hidden markers, bullets and check boxes as atomic ranges. */
export function liveAtomicRanges(): Extension {
  return EditorView.atomicRanges.of((view) => view.plugin(livePlugin)?.atomic ?? RangeSet.empty);
}

const placeholderPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;

    constructor(view: EditorView) {
      this.decorations = this.build(view);
    }

    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged || syntaxTree(update.startState) !== syntaxTree(update.state)) {
        this.decorations = this.build(update.view);
      }
    }

    // The live rendering, updated before this plugin, has read the same text: its placeholders are
    // taken rather than reading the view's text a second time per keystroke.
    build(view: EditorView): DecorationSet {
      return view.plugin(livePlugin)?.placeholders ?? placeholderSet(computeLiveRanges(view.state, view.visibleRanges).placeholders);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** Template placeholders ("{{NAME}}", "[NAME]") in the placeholder colour. */
export function templatePlaceholders(): Extension {
  return placeholderPlugin;
}
