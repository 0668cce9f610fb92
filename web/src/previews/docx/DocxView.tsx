// A Word document rendered by docx-preview into a detached document, sanitised and shown in the
// sandboxed frame: nothing of it ever becomes live markup in the page itself.

import { renderAsync } from 'docx-preview';
import { readBinaryFile } from '../../ipc/files';
import { SandboxedFrame } from '../SandboxedFrame';
import { serializeDocument } from '../sandboxedDocument';
import { PreviewError, Spinner } from '../Spinner';
import { useFileLoad } from '../useFileLoad';
import { sanitizeDocxDocument, type DocxStyleTokens } from './sanitizeDocx';
import styles from '../Previews.module.css';

function pageTokens(): DocxStyleTokens {
  const style = getComputedStyle(document.documentElement);
  const token = (name: string) => style.getPropertyValue(name).trim();
  return { bgSecondary: token('--color-bg-secondary'), spacingMd: token('--spacing-md'), shadowMd: token('--shadow-md'), text: token('--color-text-primary') };
}

async function renderDocx(path: string): Promise<string> {
  const bytes = await readBinaryFile(path);
  const detached = document.implementation.createHTMLDocument('DOCX preview');
  await renderAsync(bytes, detached.body, detached.head, { className: 'docx-content', inWrapper: true, useBase64URL: true });
  return serializeDocument(sanitizeDocxDocument(detached, pageTokens()));
}

export default function DocxView({ filePath }: { readonly filePath: string }) {
  const loaded = useFileLoad(filePath, renderDocx);
  if (loaded.state === 'loading') return <Spinner />;
  if (loaded.state === 'failed') return <PreviewError title="Unable to load DOCX" detail={loaded.error} />;
  return (
    <div className={styles.frameHost}>
      <SandboxedFrame html={loaded.value} title="DOCX preview" />
    </div>
  );
}
