// The syntax colours of the editor: one table for the light and one for the dark colour scheme,
// also emitted once as a style sheet for code-block widgets.

import { HighlightStyle } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import { tags as t, type Tag } from '@lezer/highlight';
import { viewHighlighting } from './viewHighlighter';

export type SchemeName = 'light' | 'dark';

interface TokenColour {
  readonly name: string;
  readonly tags: readonly Tag[];
  readonly light: string;
  readonly dark: string;
}

export const TOKEN_COLOURS: readonly TokenColour[] = [
  { name: 'keyword', tags: [t.keyword, t.bool, t.null], light: '#0000ff', dark: '#79c0ff' },
  { name: 'controlKeyword', tags: [t.controlKeyword], light: '#af00db', dark: '#ff9bce' },
  { name: 'operator', tags: [t.operator, t.bracket], light: '#000000', dark: '#e6e6e6' },
  { name: 'string', tags: [t.string], light: '#a31515', dark: '#a5d6ff' },
  { name: 'number', tags: [t.number, t.inserted], light: '#098658', dark: '#7ee787' },
  { name: 'regexp', tags: [t.regexp], light: '#811f3f', dark: '#ffa657' },
  { name: 'variableName', tags: [t.variableName], light: '#001080', dark: '#c9d1d9' },
  { name: 'propertyName', tags: [t.propertyName], light: '#001080', dark: '#7ee787' },
  { name: 'function', tags: [t.function(t.variableName), t.labelName], light: '#795e26', dark: '#d2a8ff' },
  { name: 'className', tags: [t.className, t.typeName], light: '#267f99', dark: '#7ee787' },
  { name: 'namespace', tags: [t.namespace], light: '#267f99', dark: '#ffa657' },
  { name: 'comment', tags: [t.comment, t.docComment], light: '#008000', dark: '#8b949e' },
  { name: 'link', tags: [t.link], light: '#0066cc', dark: '#58a6ff' },
  { name: 'deleted', tags: [t.deleted], light: '#a31515', dark: '#ffa198' },
  { name: 'punctuation', tags: [t.punctuation], light: '#000000', dark: '#c9d1d9' },
  { name: 'angleBracket', tags: [t.angleBracket], light: '#800000', dark: '#c9d1d9' },
  { name: 'meta', tags: [t.meta], light: '#000080', dark: '#79c0ff' },
  { name: 'invalid', tags: [t.invalid], light: '#e00000', dark: '#ff7b72' },
];

const MONOSPACE = 'var(--editor-code-font, var(--font-mono, "SF Mono", Consolas, monospace))';

function styleFor(scheme: SchemeName): HighlightStyle {
  return HighlightStyle.define([
    ...TOKEN_COLOURS.map((token) => ({ tag: [...token.tags], color: token[scheme] })),
    { tag: t.heading, fontWeight: 'bold' },
    { tag: t.link, textDecoration: 'underline' },
    { tag: t.emphasis, fontStyle: 'italic' },
    { tag: t.strong, fontWeight: 'bold' },
    { tag: t.strikethrough, textDecoration: 'line-through', opacity: '0.6' },
    { tag: t.invalid, textDecoration: 'underline wavy' },
    { tag: t.monospace, fontFamily: MONOSPACE },
  ]);
}

const styles: Record<SchemeName, HighlightStyle> = { light: styleFor('light'), dark: styleFor('dark') };

/** The syntax-highlight extension of a colour scheme. */
export function syntaxColours(scheme: SchemeName): Extension {
  return viewHighlighting(styles[scheme]);
}

export const CODEBLOCK_TOKEN_STYLES_ID = 'cm-codeblock-token-styles';

/** The code-block token style sheet text: "tok-" classes, the dark table inside a media query. */
export function codeBlockTokenCss(): string {
  const rules = (scheme: SchemeName) =>
    TOKEN_COLOURS.map((token) => `.cm-codeblock-widget .tok-${token.name} { color: ${token[scheme]}; }`).join('\n');
  return `${rules('light')}\n@media (prefers-color-scheme: dark) {\n${rules('dark')}\n}\n`;
}

/** Adds the code-block token style sheet to the document once. */
export function installCodeBlockTokenStyles(doc: Document = document): void {
  if (doc.getElementById(CODEBLOCK_TOKEN_STYLES_ID) !== null) return;
  const style = doc.createElement('style');
  style.id = CODEBLOCK_TOKEN_STYLES_ID;
  style.textContent = codeBlockTokenCss();
  doc.head.appendChild(style);
}
