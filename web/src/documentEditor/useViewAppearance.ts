// How the editor looks: the appearance read from the settings, the file and the zoom (Ctrl/Cmd with
// +, - or 0), and the compartments its theme, wrapping and diagram switch are changed in. The font
// rebuilds the view; the theme, wrapping and diagram switch are reconfigured in the view in place.

import { useEffect, useMemo, useRef, type MutableRefObject } from 'react';
import { wrappingExtension } from '../editor/extensions';
import { editorAppearance, type EditorAppearance, type EditorSettings } from '../editor/settings/editorSettings';
import { editorTheme } from '../editor/theme/editorTheme';
import { createCompartments, renderMermaidFacet, type EditorCompartments } from './editorExtensions';
import type { MountedView } from './useMountedView';
import { useZoomAndGoToLine } from './useZoomAndGoToLine';

export interface ViewAppearance {
  readonly appearance: EditorAppearance;
  /** The appearance of the last render, for what reads it later (a view built after a language loaded). */
  readonly appearanceRef: MutableRefObject<EditorAppearance | null>;
  readonly compartments: EditorCompartments;
  /** The settings of the last render, for what reads them when asked (the export's fonts). */
  readonly settingsRef: MutableRefObject<EditorSettings | null>;
}

export function useViewAppearance(filePath: string, settings: EditorSettings | null, mounted: MountedView, onZoom: (percent: number) => void): ViewAppearance {
  const appearanceRef = useRef<EditorAppearance | null>(null);
  const zoomOffset = useZoomAndGoToLine(mounted.ready, mounted.viewRef, () => appearanceRef.current?.baseSize ?? 0, onZoom);
  const appearance = useMemo(() => editorAppearance(settings, filePath, zoomOffset), [settings, filePath, zoomOffset]);
  appearanceRef.current = appearance;
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const compartments = useMemo(createCompartments, []);
  return { appearance, appearanceRef, compartments, settingsRef };
}

/** Reconfigures the mounted view when the theme, the wrapping or the diagram switch change. */
export function useAppearanceInPlace({ appearance, compartments }: ViewAppearance, mounted: MountedView): void {
  const { viewRef, ready } = mounted;
  useEffect(() => {
    const view = viewRef.current;
    if (view === null) return;
    view.dispatch({
      effects: [
        compartments.theme.reconfigure(editorTheme(appearance.theme)),
        compartments.wrapping.reconfigure(wrappingExtension(appearance.lineWrapping)),
        compartments.mermaid.reconfigure(renderMermaidFacet.of(appearance.renderMermaid)),
      ],
    });
  }, [ready, appearance.theme, appearance.lineWrapping, appearance.renderMermaid, compartments, viewRef]);
}
