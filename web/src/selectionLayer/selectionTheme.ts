// The look of the outlines. The class names and custom properties are shared with the design tokens.

import { EditorView } from '@codemirror/view';

const FILL = '.cm-ostrelSelection-fill';
const STROKE = '.cm-ostrelSelection-stroke';

export const selectionTheme = EditorView.theme({
  // The editor's own rectangles give way to the outlines.
  '& > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, &.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground': {
    background: 'transparent',
  },
  '.cm-scroller:not(.cm-ostrelSelectionSuppressed) .cm-content ::selection': { backgroundColor: 'transparent' },
  '.cm-ostrelSelectionLayer, .cm-ostrelSelectionWidgetLayer, .cm-ostrelSelection': { pointerEvents: 'none' },
  '.cm-ostrelSelection': { position: 'absolute' },
  '.cm-ostrelSelection svg': { display: 'block', overflow: 'visible' },
  [FILL]: { fill: 'var(--color-selection-inactive)' },
  [STROKE]: { fill: 'none', stroke: 'var(--color-selection-border)', strokeWidth: '1px' },
  [`&.cm-focused ${FILL}`]: { fill: 'var(--color-selection)' },
  [`.cm-ostrelSelectionWidget ${FILL}`]: { fill: 'var(--color-selection-widget)' },
  [`.cm-ostrelSelectionWidget ${STROKE}`]: { stroke: 'var(--color-selection-widget-border)' },
  [`.cm-ostrelSelection--loading ${FILL}`]: { fill: 'var(--color-selection)' },
  [`.cm-ostrelSelection--loading ${STROKE}`]: { stroke: 'var(--color-selection-border)' },
  '.cm-ostrelSelection--loading': { animation: 'cm-ostrelSelectionPulse 1.4s var(--ease-in-out) infinite' },
  [`.cm-ostrelSelection--error ${FILL}`]: { fill: 'var(--color-selection-error)' },
  [`.cm-ostrelSelection--error ${STROKE}`]: { stroke: 'var(--color-selection-error-border)' },
  '.cm-ostrelSelection--error': { animation: 'cm-ostrelSelectionFlash 320ms var(--ease-out)' },
  '@keyframes cm-ostrelSelectionPulse': { '0%, 100%': { opacity: '1' }, '50%': { opacity: '0.45' } },
  '@keyframes cm-ostrelSelectionFlash': { from: { opacity: '0.35' }, to: { opacity: '1' } },
  '.cm-ostrelSelectionSuppressed .cm-ostrelSelection:not(.cm-ostrelSelection--loading):not(.cm-ostrelSelection--error)': { display: 'none' },
  '@media (prefers-reduced-motion: reduce)': {
    '.cm-ostrelSelection--loading, .cm-ostrelSelection--error': { animation: 'none', opacity: '1' },
    [`.cm-ostrelSelection--loading ${STROKE}`]: { stroke: 'var(--color-accent)', strokeWidth: '2px' },
  },
});
