// The look of calculation lines, their block, chips, names, comments and tooltips.

import { EditorView } from '@codemirror/view';

const CODE_FONT = 'var(--editor-code-font, var(--font-mono, "SF Mono", Monaco, Consolas, monospace))';

export const calculationsTheme = EditorView.baseTheme({
  '.cm-line.cm-variables-line': {
    position: 'relative',
    fontFamily: CODE_FONT,
    fontSize: '0.95em',
    paddingRight: '120px',
    paddingLeft: '2ch',
    textIndent: '-2ch',
  },
  '.cm-line.cm-variables-line-first': { paddingTop: '6px' },
  '.cm-line.cm-variables-line-last': { paddingBottom: '6px' },
  '.cm-variables-blocks': { pointerEvents: 'none' },
  '.cm-variables-block': { backgroundColor: 'var(--color-bg-secondary)', borderRadius: '8px' },
  '.cm-variables-chip': {
    position: 'absolute',
    right: '-8px',
    top: 'calc(var(--cm-chip-top, 0px) + 2px)',
    // `lh` in line-height is the line's own row height: the chip is the row less 4 px, border included.
    lineHeight: 'calc(1lh - 6px)',
    maxWidth: 'min(40vw, 480px)',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    whiteSpace: 'nowrap',
    textIndent: '0',
    padding: '0 8px',
    borderRadius: '6px',
    boxSizing: 'border-box',
    fontSize: '0.95em',
    backgroundColor: 'var(--color-bg-primary)',
    border: '1px solid var(--color-border)',
    cursor: 'pointer',
    zIndex: '2',
    userSelect: 'none',
  },
  '.cm-line.cm-variables-line-first .cm-variables-chip': { '--cm-chip-top': '6px' },
  '.cm-variables-chip-answer': { color: 'var(--color-primary, var(--color-text-primary))', fontWeight: '500' },
  '.cm-variables-chip-echo': { color: 'var(--color-text-muted)' },
  '.cm-variables-chip-value': { color: 'var(--color-text-primary)' },
  '.cm-variables-chip-error': { color: 'var(--color-error, #c04b3a)', cursor: 'default' },
  '.cm-variables-chip-copied': { textAlign: 'center', color: 'var(--color-text-secondary)' },
  '.cm-variables-id': {
    color: 'oklch(var(--formula-ref-l, 0.78) calc(var(--formula-ref-c, 0.098) + var(--vdc, 0)) var(--vhue, 0))',
  },
  '.cm-variables-id.cm-variables-id-def': {
    color: 'oklch(var(--formula-def-l, 0.82) calc(var(--formula-def-c, 0.088) + var(--vdc, 0)) var(--vhue, 0))',
  },
  '.cm-variables-comment': { fontStyle: 'italic', color: 'var(--color-text-secondary)' },
  '.cm-variables-dependent-ref': { outline: '1px solid currentColor', borderRadius: '3px' },
  '.cm-variables-occurrence': { textDecoration: 'underline', textUnderlineOffset: '3px' },
  '.cm-variables-alt-target': { textDecoration: 'underline', cursor: 'copy' },
  '.cm-variables-tooltip': { fontFamily: CODE_FONT, fontSize: '0.85em' },
  '.cm-variables-tooltip-definition': { color: 'var(--color-text-secondary)' },
});
