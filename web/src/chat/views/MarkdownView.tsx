// Markdown outside the editor (chat text and the like): GitHub-flavoured Markdown drawn as React
// elements, raw HTML never rendered. Links go through the page's link policy with the selected
// tab's path; a link without a target is plain styled text.

import type { ReactNode } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { followLink } from '../../documents/api';
import { classifyLink } from '../../files/linkClassification';
import { useDocumentsStore } from '../../stores/documentsStore';
import styles from '../Chat.module.css';

function Link({ href, children }: { readonly href?: string | undefined; readonly children?: ReactNode }) {
  if (href === undefined || href === '') return <span className={styles.plainLink}>{children}</span>;
  const kind = classifyLink(href).kind;
  return (
    <a
      href={href}
      className={kind === 'anchor' || kind === 'doc' ? styles.internalLink : styles.link}
      onClick={(event) => {
        event.preventDefault();
        void followLink(href, useDocumentsStore.getState().selectedPath);
      }}
    >
      {children}
    </a>
  );
}

const COMPONENTS: Components = {
  a: ({ href, children }) => <Link href={href}>{children}</Link>,
  table: ({ children }) => (
    <div className={styles.tableWrap}>
      <table>{children}</table>
    </div>
  ),
  code: ({ className, children }) =>
    /language-/.test(className ?? '') ? (
      <pre className={styles.codeBlock}>
        <code className={className}>{children}</code>
      </pre>
    ) : (
      <code className={styles.inlineCode}>{children}</code>
    ),
  pre: ({ children }) => <>{children}</>,
};

export function MarkdownView({ text, className }: { readonly text: string; readonly className?: string }) {
  return (
    <div className={[styles.markdown, className].filter(Boolean).join(' ')}>
      <Markdown remarkPlugins={[remarkGfm]} components={COMPONENTS} skipHtml>
        {text}
      </Markdown>
    </div>
  );
}

export const markdownView = (text: string, className?: string) => <MarkdownView text={text} {...(className !== undefined ? { className } : {})} />;
