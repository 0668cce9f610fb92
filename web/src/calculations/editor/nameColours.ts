// The colour of a `$name`: its hue and chroma offset as CSS variables on shared mark decorations, one
// per (kind, hue, offset). The colours come in through `nameColourFacet` from the charts, which know
// the document's palette and the chart series a name feeds; an editor without them marks the names
// without a colour of their own.

import { Facet, type EditorState } from '@codemirror/state';
import { Decoration } from '@codemirror/view';

export interface NameColour {
  readonly hue: number;
  readonly chromaOffset: number;
}

/** The colour of each name in one state (read once for each build of the decorations). */
export type NameColouring = (state: EditorState) => (name: string) => NameColour;

/**
 * Who colours the names. A new value (the charts give one for each chart identity) makes the
 * presentation colour the names again.
 */
export const nameColourFacet = Facet.define<NameColouring, NameColouring | null>({ combine: (values) => values[0] ?? null });

const marks = new Map<string, Decoration>();

function mark(definition: boolean, colour: NameColour | null): Decoration {
  const key = colour === null ? (definition ? 'd' : 'r') : `${definition ? 'd' : 'r'}:${colour.hue}:${colour.chromaOffset}`;
  let decoration = marks.get(key);
  if (decoration === undefined) {
    decoration = Decoration.mark({
      class: definition ? 'cm-variables-id cm-variables-id-def' : 'cm-variables-id',
      ...(colour === null ? {} : { attributes: { style: `--vhue: ${colour.hue}; --vdc: ${colour.chromaOffset}` } }),
    });
    marks.set(key, decoration);
  }
  return decoration;
}

/** A function giving the mark of a name in this state (the colouring read once). */
export function nameMarks(state: EditorState): (name: string, definition: boolean) => Decoration {
  const colouring = state.facet(nameColourFacet);
  const colourOf = colouring === null ? null : colouring(state);
  const colours = new Map<string, NameColour>();
  return (name, definition) => {
    if (colourOf === null) return mark(definition, null);
    let colour = colours.get(name);
    if (colour === undefined) {
      colour = colourOf(name);
      colours.set(name, colour);
    }
    return mark(definition, colour);
  };
}
