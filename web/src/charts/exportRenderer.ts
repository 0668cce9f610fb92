// Diagrams of an export drawn as the light scheme with the light token defaults (not the page's CSS)
// in the prose font at 14 px. A failure is logged and leaves the diagram as code.

import { renderDiagram } from '../editor/diagrams/renderDiagram';
import { applyChartColours } from './applyColours';

export function exportRenderer(proseFontFamily: string): (diagram: string, colours: readonly string[] | null) => Promise<string | null> {
  return async (diagram, colours) => {
    try {
      const result = await renderDiagram(applyChartColours(diagram, colours), {
        dark: false,
        readToken: () => '',
        typography: { fontFamily: proseFontFamily, fontSize: 14 },
      });
      if (result.ok) return result.svg;
      console.warn('[export] diagram left as code:', result.error);
    } catch (error) {
      console.warn('[export] diagram left as code:', error instanceof Error ? error.message : String(error));
    }
    return null;
  };
}
