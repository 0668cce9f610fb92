// The path of the document an editor shows, or null; pictures resolve and pastes save against it.

import { Facet } from '@codemirror/state';

export const hostPathFacet = Facet.define<string | null, string | null>({ combine: (values) => values[values.length - 1] ?? null });
