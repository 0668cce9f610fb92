// HTML files as they are, RTF and OpenDocument text as the back end renders them, in the sandboxed
// frame. A rendering can be stopped while it runs (its Cancel, or the pane going away) and says
// while it waits for its turn behind other conversions.

import { useEffect, useState } from 'react';
import { isConversionCancelled, waitingForTurn, convertForPreview } from '../conversion/api';
import { errorText } from '../ipc/answer';
import { readFile } from '../ipc/files';
import { convertedPreviewStyle, pageColours } from './sandboxedDocument';
import { SandboxedFrame } from './SandboxedFrame';
import { PreviewError, Spinner } from './Spinner';
import { useFileLoad, type Loaded } from './useFileLoad';
import styles from './Previews.module.css';

const readRaw = async (path: string) => String(await readFile(path));

export default function HtmlView({ filePath, mode }: { readonly filePath: string; readonly mode: 'convert' | 'raw' }) {
  return mode === 'raw' ? <RawHtml filePath={filePath} /> : <ConvertedHtml filePath={filePath} />;
}

function RawHtml({ filePath }: { readonly filePath: string }) {
  const loaded = useFileLoad(filePath, readRaw);
  if (loaded.state === 'loading') return <Spinner />;
  return <Shown loaded={loaded} mode="raw" />;
}

type Rendering = { readonly state: 'converting'; readonly running: number | null; readonly stop: () => void } | { readonly state: 'cancelled' } | Exclude<Loaded<string>, { state: 'loading' }>;

function ConvertedHtml({ filePath }: { readonly filePath: string }) {
  const [attempt, setAttempt] = useState(0);
  const [rendering, setRendering] = useState<{ path: string; attempt: number; value: Rendering } | null>(null);
  useEffect(() => {
    let live = true;
    const set = (value: Rendering) => live && setRendering({ path: filePath, attempt, value });
    const conversion = convertForPreview(filePath, (running) => set({ state: 'converting', running, stop: conversion.stop }));
    set({ state: 'converting', running: null, stop: conversion.stop });
    conversion.html.then(
      (value) => set({ state: 'ready', value }),
      (error: unknown) => set(isConversionCancelled(error) ? { state: 'cancelled' } : { state: 'failed', error: errorText(error) }),
    );
    return () => {
      live = false;
      // Nobody waits for a rendering the pane no longer shows.
      conversion.stop();
    };
  }, [filePath, attempt]);
  const shown = rendering !== null && rendering.path === filePath && rendering.attempt === attempt ? rendering.value : null;
  if (shown === null || shown.state === 'converting')
    return <Spinner label={shown?.running != null ? waitingForTurn(shown.running) : 'Preparing the preview…'} onCancel={shown?.stop} />;
  if (shown.state === 'cancelled')
    return (
      <PreviewError title="Preview cancelled" detail="The document was not rendered.">
        <button type="button" className={styles.revealButton} onClick={() => setAttempt((value) => value + 1)}>
          Show preview
        </button>
      </PreviewError>
    );
  return <Shown loaded={shown} mode="convert" />;
}

function Shown({ loaded, mode }: { readonly loaded: Exclude<Loaded<string>, { state: 'loading' }>; readonly mode: 'convert' | 'raw' }) {
  if (loaded.state === 'failed') return <PreviewError title="Unable to preview this file" detail={loaded.error} />;
  return (
    <div className={styles.frameHost}>
      {/* A converted document takes the page's colours; an HTML file keeps its own look. */}
      <SandboxedFrame html={loaded.value} title="Document preview" lastStyle={mode === 'convert' ? convertedPreviewStyle(pageColours()) : undefined} />
    </div>
  );
}
