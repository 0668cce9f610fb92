// The editor's theme: fonts and size, the text column, the caret, gutters, matches, the search
// panel and the styles of the live-rendering classes. Themed values come from the design tokens.

import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { ThemeOptions } from '../settings/editorSettings';

export function editorTheme(options: ThemeOptions): Extension {
  const document = options.layout === 'document';
  return EditorView.theme({
    '&': {
      fontSize: `${options.fontSize}px`,
      fontFamily: options.fontFamily,
      fontFeatureSettings: options.ligatures ? '"liga" 1, "calt" 1' : '"liga" 0, "calt" 0',
      height: '100%',
      color: 'var(--color-text-primary)',
      backgroundColor: 'var(--color-bg-primary)',
    },
    '&.cm-focused': { outline: 'none' },
    '.cm-scroller': { fontFamily: 'inherit', lineHeight: '1.5' },
    '.cm-content': {
      caretColor: 'var(--color-text-primary)',
      padding: '48px 1.5em 120px',
      lineHeight: '1.5',
      ...(document ? { maxWidth: 'var(--editor-content-width, 37em)', margin: '0 auto', width: '100%', boxSizing: 'border-box' } : { width: '100%' }),
    },
    '.cm-line': { padding: '0' },
    '.cm-cursor, .cm-dropCursor': { borderLeft: '2px solid var(--color-text-primary)' },
    '.cm-selectionBackground, &.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground': { background: 'transparent' },
    '.cm-content ::selection': { backgroundColor: 'var(--color-selection)' },
    '.cm-selectionLayer .cm-selectionBackground': { background: 'var(--color-selection)' },
    '.cm-placeholder': { color: 'var(--color-text-muted)', fontStyle: 'italic' },
    '.cm-gutters': { backgroundColor: 'var(--color-bg-primary)', border: 'none', color: 'var(--color-text-muted)' },
    '.cm-lineNumbers .cm-gutterElement': { fontSize: '0.8em', textAlign: 'right', padding: '0 8px 0 12px', minWidth: '3ch' },
    '&.cm-focused .cm-matchingBracket': { backgroundColor: 'var(--editor-bracket-match-bg)', outline: '1px solid var(--editor-bracket-match-outline)' },
    '&.cm-focused .cm-nonmatchingBracket': { backgroundColor: 'var(--editor-bracket-mismatch-bg)' },
    '.cm-searchMatch': { backgroundColor: 'var(--editor-search-match-bg)', borderRadius: '2px' },
    '.cm-searchMatch.cm-searchMatch-selected': { backgroundColor: 'var(--editor-search-match-selected-bg)' },
    '.cm-panels': { backgroundColor: 'var(--color-bg-secondary)', color: 'var(--color-text-primary)' },
    '.cm-panels.cm-panels-top': { borderBottom: '1px solid var(--color-border)' },
    '.cm-search': { fontSize: '13px' },
    '.cm-search input, .cm-search button': { height: '28px', boxSizing: 'border-box', fontSize: '13px' },
    '.cm-search button[name=select], .cm-search label:has(input[name=re])': { display: 'none' },
    '.cm-activeLine': document
      ? { backgroundColor: 'transparent' }
      : {
          backgroundColor: 'transparent',
          backgroundImage: 'linear-gradient(var(--alpha-50), var(--alpha-50))',
          backgroundClip: 'content-box',
          borderRadius: '8px',
          boxShadow: '-12px 0 0 0 var(--alpha-50), 12px 0 0 0 var(--alpha-50)',
        },
    '.cm-md-bold': { fontWeight: '600' },
    '.cm-md-italic': { fontStyle: 'italic' },
    '.cm-md-strike': { textDecoration: 'line-through', color: 'var(--color-text-muted)' },
    '.cm-md-code': {
      fontFamily: options.codeFontFamily,
      fontSize: '0.9em',
      backgroundColor: 'color-mix(in srgb, var(--color-text-primary) 10%, transparent)',
      padding: '0.1em 0.3em',
      borderRadius: '3px',
    },
    '.cm-md-link': {
      color: 'var(--color-accent-text)',
      textDecoration: 'underline',
      textDecorationColor: 'var(--color-accent-muted)',
      cursor: 'pointer',
    },
    '.cm-md-heading1': { fontSize: '1.5em', fontWeight: '600', paddingTop: '0.333em', lineHeight: '1.25', textWrap: 'balance', '--cm-line-pad-top': '0.333em' },
    '.cm-md-heading2': { fontSize: '1.25em', fontWeight: '600', paddingTop: '0.4em', lineHeight: '1.25', textWrap: 'balance', '--cm-line-pad-top': '0.4em' },
    '.cm-md-heading3': { fontSize: '1.125em', fontWeight: '600', paddingTop: '0.444em', lineHeight: '1.3', '--cm-line-pad-top': '0.444em' },
    '.cm-md-heading4': { fontSize: '1em', fontWeight: '600', paddingTop: '0.5em', lineHeight: '1.5', '--cm-line-pad-top': '0.5em' },
    '.cm-md-quote': { borderLeft: '3px solid var(--color-border)', paddingLeft: '1em', color: 'var(--color-text-secondary)' },
    '.cm-md-hr': {
      padding: '10px 0',
      backgroundImage: 'linear-gradient(var(--color-border), var(--color-border))',
      backgroundSize: '100% 1px',
      backgroundPosition: 'center',
      backgroundRepeat: 'no-repeat',
      '--cm-line-pad-top': '10px',
      '--cm-line-pad-bottom': '10px',
    },
    '.cm-md-list-marker': {
      color: 'var(--color-text-secondary)',
      userSelect: 'none',
      fontVariantNumeric: 'tabular-nums',
      display: 'inline-block',
      minWidth: '2.5ch',
    },
    '.cm-md-bullet': { color: 'var(--color-text-faint)' },
    '.cm-md-checkbox': {
      width: '14px',
      height: '14px',
      margin: '0 0.3em 0 0',
      verticalAlign: 'middle',
      accentColor: 'var(--color-accent)',
      cursor: 'pointer',
    },
    '.cm-md-checkbox:checked': { animation: 'cm-md-tick 140ms ease-out' },
    '@keyframes cm-md-tick': { '0%': { transform: 'scale(0.82)' }, '60%': { transform: 'scale(1.06)' }, '100%': { transform: 'scale(1)' } },
    '@media (prefers-reduced-motion: reduce)': { '.cm-md-checkbox:checked': { animation: 'none' } },
    '.cm-md-codeblock': { fontFamily: options.codeFontFamily, fontSize: '0.9em', backgroundColor: 'var(--color-bg-secondary)' },
    '.cm-template-placeholder': {
      color: 'var(--placeholder-color)',
      textDecoration: 'underline',
      textUnderlineOffset: '2px',
      fontWeight: '500',
    },
  });
}
