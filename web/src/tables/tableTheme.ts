// The look of the grids: borders and padding from the design tokens, alignments, the formula chip
// (its text drawn from its data attribute), the resize handle, the row options button.

import { EditorView } from '@codemirror/view';

export const tableTheme = EditorView.baseTheme({
  '.cm-table-wrapper': { display: 'flow-root', position: 'relative', padding: '4px 0' },
  '.cm-table-widget': { overflowX: 'auto', maxWidth: '100%' },
  // Fixed layout: the columns share the grid's width, and a keystroke in a cell lays out its own row
  // rather than the whole table (a grid of narrow columns switches to automatic layout, fitNarrowGrid).
  '.cm-table-widget table': { borderCollapse: 'collapse', width: '100%', tableLayout: 'fixed' },
  '.cm-table-widget th, .cm-table-widget td': {
    border: '1px solid var(--color-border, #d0d0d0)',
    padding: '6px 10px',
    verticalAlign: 'top',
    textAlign: 'left',
    position: 'relative',
    outline: 'none',
    minWidth: '40px',
    overflowWrap: 'anywhere',
  },
  '.cm-table-widget tr.cm-table-spacer td': { padding: '0', border: 'none', minWidth: '0' },
  '.cm-table-widget th': { fontWeight: '600', background: 'var(--color-bg-secondary, #f5f5f5)' },
  '.cm-table-widget .cm-table-align-center': { textAlign: 'center' },
  '.cm-table-widget .cm-table-align-right': { textAlign: 'right' },
  '.cm-table-header-inner': { display: 'flex', alignItems: 'baseline' },
  '.cm-table-header-text': { flex: '1', outline: 'none', minWidth: '1ch' },
  '.cm-table-cell-active': { boxShadow: 'inset 0 0 0 2px var(--color-primary, #3b82f6)' },
  '.cm-table-formula-chip': { marginLeft: '8px', fontFamily: 'var(--font-code, monospace)', fontSize: '12px', opacity: '0.8', userSelect: 'none' },
  '.cm-table-formula-chip::after': { content: 'attr(data-value)' },
  '.cm-table-formula-chip-error': { color: 'var(--color-risk, #c0392b)' },
  '.cm-table-col-resize': { position: 'absolute', top: '0', right: '-4px', width: '7px', height: '100%', cursor: 'col-resize', zIndex: '1' },
  '.cm-table-resizing': { cursor: 'col-resize', userSelect: 'none' },
  '.cm-table-row-options': {
    position: 'absolute',
    left: '-22px',
    width: '18px',
    height: '20px',
    padding: '0',
    border: 'none',
    background: 'transparent',
    color: 'inherit',
    opacity: '0.65',
    cursor: 'pointer',
  },
  '.cm-table-widget-readonly td, .cm-table-widget-readonly th': { cursor: 'default' },
});
