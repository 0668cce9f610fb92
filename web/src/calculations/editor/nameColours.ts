// The colour of a `$name`: its hue and chroma offset as CSS variables on shared mark decorations, one
// per (kind, hue, offset).

import type { EditorState } from '@codemirror/state';
import { Decoration } from '@codemirror/view';
import { chartIdentityOf, documentSeedOf } from '../../charts/editor/chartsField';
import { variableColour } from '../../charts/variableHue';

const marks = new Map<string, Decoration>();

function mark(definition: boolean, hue: number, offset: number): Decoration {
  const key = `${definition ? 'd' : 'r'}:${hue}:${offset}`;
  let decoration = marks.get(key);
  if (decoration === undefined) {
    decoration = Decoration.mark({
      class: definition ? 'cm-variables-id cm-variables-id-def' : 'cm-variables-id',
      attributes: { style: `--vhue: ${hue}; --vdc: ${offset}` },
    });
    marks.set(key, decoration);
  }
  return decoration;
}

/** A function giving the mark of a name in this state (the seed and series steps read once). */
export function nameMarks(state: EditorState): (name: string, definition: boolean) => Decoration {
  const seed = documentSeedOf(state);
  const steps = chartIdentityOf(state).variableSteps;
  const colours = new Map<string, { hue: number; chromaOffset: number }>();
  return (name, definition) => {
    let colour = colours.get(name);
    if (colour === undefined) {
      colour = variableColour(name, seed, steps.get(name));
      colours.set(name, colour);
    }
    return mark(definition, colour.hue, colour.chromaOffset);
  };
}
