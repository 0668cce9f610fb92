// The centre of the window for a previewed file: the view chosen by its type, each loaded on demand,
// inside a scrolling area that remembers where the reader was.

import { lazy, Suspense, useEffect, useRef } from 'react';
import { registerCloseFlush } from '../stores/closeGuard';
import { useReadingPositionsStore } from '../stores/readingPositionsStore';
import { chooseView } from './chooseView';
import { trackScroll } from './scrollMemory';
import { Spinner } from './Spinner';
import { UnsupportedView } from './UnsupportedView';
import styles from './Previews.module.css';

const HtmlView = lazy(() => import('./HtmlView'));
const ImageView = lazy(() => import('./ImageView'));
const PdfView = lazy(() => import('./pdf/PdfView'));
const DocxView = lazy(() => import('./docx/DocxView'));

function PreviewView({ filePath }: { readonly filePath: string }) {
  const choice = chooseView(filePath);
  switch (choice.view) {
    case 'image':
      return <ImageView filePath={filePath} />;
    case 'pdf':
      return <PdfView filePath={filePath} />;
    case 'docx':
      return <DocxView filePath={filePath} />;
    case 'html':
      return <HtmlView filePath={filePath} mode={choice.mode} />;
    case 'unsupported':
      return <UnsupportedView filePath={filePath} title={choice.title} message={choice.message} />;
  }
}

export function PreviewContainer({ filePath }: { readonly filePath: string }) {
  const scroller = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const element = scroller.current;
    if (element === null) return;
    const positions = useReadingPositionsStore.getState();
    const tracking = trackScroll({ element, saved: positions.getPosition(filePath), save: (offset) => useReadingPositionsStore.getState().savePosition(filePath, offset) });
    const stopFlush = registerCloseFlush(() => tracking.flush());
    return () => {
      stopFlush();
      tracking.stop();
    };
  }, [filePath]);
  return (
    <div ref={scroller} className={styles.scroller} data-testid="file-preview">
      <Suspense fallback={<Spinner />}>
        <PreviewView key={filePath} filePath={filePath} />
      </Suspense>
    </div>
  );
}
