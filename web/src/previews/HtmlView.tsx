// HTML files as they are, RTF and OpenDocument text as the back end renders them, in the sandboxed frame.

import { convertToHtmlPreview, readFile } from '../ipc/files';
import { convertedPreviewStyle, pageColours } from './sandboxedDocument';
import { SandboxedFrame } from './SandboxedFrame';
import { PreviewError, Spinner } from './Spinner';
import { useFileLoad } from './useFileLoad';
import styles from './Previews.module.css';

const loaders = {
  convert: async (path: string) => String(await convertToHtmlPreview(path)),
  raw: async (path: string) => String(await readFile(path)),
};

export default function HtmlView({ filePath, mode }: { readonly filePath: string; readonly mode: 'convert' | 'raw' }) {
  const loaded = useFileLoad(filePath, loaders[mode]);
  if (loaded.state === 'loading') return <Spinner />;
  if (loaded.state === 'failed') return <PreviewError title="Unable to preview this file" detail={loaded.error} />;
  return (
    <div className={styles.frameHost}>
      {/* A converted document takes the page's colours; an HTML file keeps its own look. */}
      <SandboxedFrame html={loaded.value} title="Document preview" lastStyle={mode === 'convert' ? convertedPreviewStyle(pageColours()) : undefined} />
    </div>
  );
}
