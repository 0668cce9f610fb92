// While Alt alone is held, the reference under the pointer is underlined with a copy cursor when an
// Alt-click would put it in at the caret. Releasing Alt or leaving the window clears it.

import { StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet } from '@codemirror/view';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { altInsertionAllowed } from './clicks';
import { occurrenceAt } from './derived';

const setAltTarget = StateEffect.define<{ from: number; to: number } | null>();
const TARGET = Decoration.mark({ class: 'cm-variables-alt-target' });

const altTargetField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(decorations, tr) {
    for (const effect of tr.effects) {
      if (effect.is(setAltTarget)) return effect.value === null ? Decoration.none : Decoration.set([TARGET.range(effect.value.from, effect.value.to)]);
    }
    return tr.docChanged ? Decoration.none : decorations;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const altTracker = ViewPlugin.fromClass(
  class {
    private lastX = Number.NaN;
    private lastY = Number.NaN;
    private shown = false;
    private readonly window: Window;
    private readonly clear = () => this.show(null);
    private readonly onKey = (event: KeyboardEvent) => {
      const altAlone = event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey;
      if (altAlone) this.track(true);
      else this.show(null);
    };

    constructor(private readonly view: EditorView) {
      this.window = view.dom.ownerDocument.defaultView ?? window;
      view.dom.addEventListener('mousemove', this.onMove);
      this.window.addEventListener('keydown', this.onKey);
      this.window.addEventListener('keyup', this.onKey);
      this.window.addEventListener('blur', this.clear);
      view.dom.addEventListener('mouseleave', this.clear);
    }

    private readonly onMove = (event: MouseEvent) => {
      this.lastX = event.clientX;
      this.lastY = event.clientY;
      this.track(event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey);
    };

    private track(altAlone: boolean): void {
      if (!altAlone || Number.isNaN(this.lastX)) {
        this.show(null);
        return;
      }
      const state = this.view.state;
      const pos = this.view.posAtCoords({ x: this.lastX, y: this.lastY });
      const found = pos === null ? null : occurrenceAt(state, pos, state.facet(renderMermaidFacet));
      this.show(found !== null && altInsertionAllowed(state, found) ? { from: found.from, to: found.to } : null);
    }

    private show(target: { from: number; to: number } | null): void {
      if (target === null && !this.shown) return;
      this.shown = target !== null;
      queueMicrotask(() => {
        if (this.view.dom.isConnected) this.view.dispatch({ effects: setAltTarget.of(target) });
      });
    }

    destroy() {
      this.view.dom.removeEventListener('mousemove', this.onMove);
      this.view.dom.removeEventListener('mouseleave', this.clear);
      this.window.removeEventListener('keydown', this.onKey);
      this.window.removeEventListener('keyup', this.onKey);
      this.window.removeEventListener('blur', this.clear);
    }
  },
);

export const altTargets = [altTargetField, altTracker];
