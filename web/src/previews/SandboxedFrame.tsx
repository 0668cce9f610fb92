// An HTML text shown in an isolated frame: a source document with its own policy, and a sandbox
// attribute that is present and empty (no scripts, forms, pop-ups or navigation; a unique origin).

import { useMemo } from 'react';
import { sandboxedHtml } from './sandboxedDocument';
import styles from './Previews.module.css';

export function SandboxedFrame({ html, title, lastStyle }: { readonly html: string; readonly title: string; readonly lastStyle?: string }) {
  const source = useMemo(() => sandboxedHtml(html, undefined, lastStyle), [html, lastStyle]);
  return <iframe className={styles.frame} sandbox="" srcDoc={source} title={title} data-testid="preview-frame" />;
}
