// A read-only view of a Markdown text: the document is parsed with the editor's Markdown parser and
// drawn as React elements (never as an HTML string), so no markup in the text can run. Links are
// shown as their text with the address as tooltip: a legal text is read, not navigated.

import { useMemo, type ReactNode } from 'react';
import { parser } from '@lezer/markdown';
import type { SyntaxNode } from '@lezer/common';
import styles from './FirstRun.module.css';

const HEADINGS: Record<string, 'h1' | 'h2' | 'h3' | 'h4' | 'h5' | 'h6'> = {
  ATXHeading1: 'h1',
  ATXHeading2: 'h2',
  ATXHeading3: 'h3',
  ATXHeading4: 'h4',
  ATXHeading5: 'h5',
  ATXHeading6: 'h6',
  SetextHeading1: 'h1',
  SetextHeading2: 'h2',
};

/** Syntax marks that are not part of the shown text. */
const MARKS = new Set(['HeaderMark', 'EmphasisMark', 'CodeMark', 'LinkMark', 'QuoteMark', 'ListMark', 'URL', 'LinkTitle', 'LinkLabel', 'CodeInfo']);

function children(node: SyntaxNode): SyntaxNode[] {
  const list: SyntaxNode[] = [];
  for (let child = node.firstChild; child !== null; child = child.nextSibling) list.push(child);
  return list;
}

/** The inline content of `node`: text between its children, and the children drawn. */
function inline(node: SyntaxNode, source: string, key: string): ReactNode[] {
  const out: ReactNode[] = [];
  let at = node.from;
  children(node).forEach((child, index) => {
    if (child.from > at) out.push(source.slice(at, child.from));
    out.push(...drawInline(child, source, `${key}.${index}`));
    at = child.to;
  });
  if (node.to > at) out.push(source.slice(at, node.to));
  return out;
}

function drawInline(node: SyntaxNode, source: string, key: string): ReactNode[] {
  if (MARKS.has(node.name)) return [];
  switch (node.name) {
    case 'Emphasis':
      return [<em key={key}>{inline(node, source, key)}</em>];
    case 'StrongEmphasis':
      return [<strong key={key}>{inline(node, source, key)}</strong>];
    case 'InlineCode':
      return [<code key={key}>{inline(node, source, key)}</code>];
    case 'Link': {
      const url = node.getChild('URL');
      return [
        <span key={key} className={styles.link} title={url === null ? undefined : source.slice(url.from, url.to)}>
          {inline(node, source, key)}
        </span>,
      ];
    }
    case 'HardBreak':
      return [<br key={key} />];
    case 'Escape':
      return [source.slice(node.from + 1, node.to)];
    default:
      return inline(node, source, key);
  }
}

function drawBlock(node: SyntaxNode, source: string, key: string): ReactNode {
  const heading = HEADINGS[node.name];
  if (heading !== undefined) {
    const Tag = heading;
    return <Tag key={key}>{inline(node, source, key)}</Tag>;
  }
  switch (node.name) {
    case 'Paragraph':
      return <p key={key}>{inline(node, source, key)}</p>;
    case 'BulletList':
      return <ul key={key}>{children(node).map((child, index) => drawBlock(child, source, `${key}.${index}`))}</ul>;
    case 'OrderedList':
      return <ol key={key}>{children(node).map((child, index) => drawBlock(child, source, `${key}.${index}`))}</ol>;
    case 'ListItem':
      return <li key={key}>{blocks(node, source, key)}</li>;
    case 'Blockquote':
      return <blockquote key={key}>{blocks(node, source, key)}</blockquote>;
    case 'HorizontalRule':
      return <hr key={key} />;
    case 'FencedCode':
    case 'CodeBlock': {
      const text = node.getChild('CodeText');
      return <pre key={key}>{text === null ? '' : source.slice(text.from, text.to)}</pre>;
    }
    default:
      return null;
  }
}

function blocks(node: SyntaxNode, source: string, key: string): ReactNode[] {
  return children(node)
    .filter((child) => !MARKS.has(child.name))
    .map((child, index) => drawBlock(child, source, `${key}.${index}`));
}

export function MarkdownText({ text }: { readonly text: string }) {
  const content = useMemo(() => blocks(parser.parse(text).topNode, text, 'b'), [text]);
  return <div className={styles.markdown}>{content}</div>;
}
