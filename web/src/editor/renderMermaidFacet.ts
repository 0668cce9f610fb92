// Whether `mermaid` code blocks are drawn as diagrams (read by the code-block widgets and the charts).

import { Facet } from '@codemirror/state';

export const renderMermaidFacet = Facet.define<boolean, boolean>({ combine: (values) => values[values.length - 1] ?? true });
