// The pre-pass's helpers for a real export: the diagram renderer for the prose font, rasterising with
// the prose font embedded, and pictures read relative to the document and the workspace roots.

import { readBinaryFile } from '../ipc/files';
import { resolveImage } from '../editor/images/imageResolver';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { createExportRenderer } from '../charts/api';
import { fontFaceRule } from './proseFonts';
import { rasteriseSvg } from './rasterise';
import type { PrePassHelpers } from './prePass';

export const DEFAULT_PROSE_FAMILY = 'system-ui, sans-serif';

export interface HelperOptions {
  /** The document's path; none for a text that has no file (pictures are then left as text). */
  readonly filePath: string | null;
  readonly proseFont: string | null;
  readonly proseFontFamily: string | null;
}

export function exportHelpers(options: HelperOptions): PrePassHelpers {
  const render = createExportRenderer(options.proseFontFamily ?? DEFAULT_PROSE_FAMILY);
  return {
    renderDiagram: render,
    rasterise: async (svg) => rasteriseSvg(svg, await fontFaceRule(options.proseFont)),
    candidates: (url) => {
      const roots = useWorkspaceRootsStore.getState().roots.map((root) => root.path);
      const resolution = resolveImage(url, { hostPath: options.filePath, roots, importId: null, appDataPath: null });
      return resolution.kind === 'files' ? resolution.candidates : [];
    },
    readFile: readBinaryFile,
  };
}
