// A PDF drawn by pdf.js in its module worker, 800 px wide, each page with its text and link layers.
// Pages are drawn as they come near the view and let go when they are far from it again, so a long
// file holds only the canvases around the view.

import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import type { PDFDocumentProxy } from 'pdfjs-dist';
import { Document, Page, pdfjs } from 'react-pdf';
import 'react-pdf/dist/Page/TextLayer.css';
import 'react-pdf/dist/Page/AnnotationLayer.css';
import { followLink } from '../../documents/api';
import { errorText } from '../../ipc/answer';
import { readBinaryFile } from '../../ipc/files';
import { useDocumentsStore } from '../../stores/documentsStore';
import { Spinner } from '../Spinner';
import { UnsupportedView } from '../UnsupportedView';
import { useFileLoad } from '../useFileLoad';
import styles from './PdfView.module.css';

pdfjs.GlobalWorkerOptions.workerSrc = new URL('pdfjs-dist/build/pdf.worker.min.mjs', import.meta.url).toString();

export const PAGE_WIDTH = 800;
/** The height a page takes before it is drawn when the first page's size is not known (an A4 page at the page width). */
const PLACEHOLDER_HEIGHT = Math.round(PAGE_WIDTH * 1.414);
/** How far beyond the view pages are drawn: about a page and a half on each side. */
const NEAR_MARGIN_PX = 1200;

// Font programs are never compiled into script (the page's policy forbids it anyway).
const PDF_OPTIONS = { isEvalSupported: false } as const;

const readPdf = async (path: string) => ({ data: await readBinaryFile(path) });

function LazyPage({ pageNumber, placeholderHeight }: { readonly pageNumber: number; readonly placeholderHeight: number }) {
  const host = useRef<HTMLDivElement | null>(null);
  const [near, setNear] = useState(false);
  // The height of the page once drawn: it keeps its place while it is away or drawn again.
  const [height, setHeight] = useState<number | null>(null);
  useEffect(() => {
    const element = host.current;
    if (element === null) return undefined;
    const observer = new IntersectionObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry !== undefined) setNear(entry.isIntersecting);
    }, { rootMargin: `${NEAR_MARGIN_PX}px 0px` });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  // A page keeps its place until it is drawn, near the view or not: one that collapsed to its
  // loading text while being drawn would move everything below it, and a reading position with it.
  const style = near && height !== null ? { minHeight: height } : { height: height ?? placeholderHeight, width: PAGE_WIDTH };
  return (
    <div ref={host} className={styles.page} style={style} data-page={pageNumber}>
      {near && (
        <Page
          pageNumber={pageNumber}
          width={PAGE_WIDTH}
          renderTextLayer
          renderAnnotationLayer
          onRenderSuccess={() => {
            // The drawn page's own height: its host still stands at the placeholder's.
            const page = host.current?.firstElementChild;
            const drawn = page instanceof HTMLElement ? page.offsetHeight : 0;
            if (drawn > 0) setHeight(drawn);
          }}
        />
      )}
    </div>
  );
}

/**
 * The height an undrawn page stands at: the first page's at the page width (most PDFs have one page
 * size), so that pages drawn later move nothing; A4's when it cannot be read.
 */
async function placeholderOf(pdf: PDFDocumentProxy): Promise<number> {
  try {
    const { width, height } = (await pdf.getPage(1)).getViewport({ scale: 1 });
    return width > 0 && height > 0 ? Math.round((PAGE_WIDTH * height) / width) : PLACEHOLDER_HEIGHT;
  } catch {
    return PLACEHOLDER_HEIGHT;
  }
}

/** Links that leave the PDF go through the page's link policy; "#" targets stay inside it. */
function onLinkClick(event: MouseEvent<HTMLDivElement>) {
  const anchor = (event.target as Element).closest?.('a');
  const href = anchor?.getAttribute('href');
  if (anchor === null || anchor === undefined || href === null || href === undefined || href.startsWith('#')) return;
  event.preventDefault();
  event.stopPropagation();
  void followLink(href, useDocumentsStore.getState().selectedPath);
}

function PdfDocument({ filePath, data }: { readonly filePath: string; readonly data: { data: Uint8Array } }) {
  const [pages, setPages] = useState<number | null>(null);
  const [placeholderHeight, setPlaceholderHeight] = useState(PLACEHOLDER_HEIGHT);
  const [failure, setFailure] = useState<string | null>(null);
  // pdf.js takes the bytes over to its worker; each path gets its own copy.
  const file = useMemo(() => ({ data: data.data.slice() }), [data]);
  if (failure !== null)
    return <UnsupportedView filePath={filePath} title="This PDF can't be displayed." message="It may be damaged or password protected. Open as Document still imports the text." detail={failure} />;
  return (
    <div className={styles.document} onClickCapture={onLinkClick} data-testid="pdf-view">
      <Document file={file} options={PDF_OPTIONS} loading={<Spinner />} onLoadSuccess={(pdf) => void placeholderOf(pdf).then((height) => (setPlaceholderHeight(height), setPages(pdf.numPages)))} onLoadError={(error) => setFailure(errorText(error))}>
        {pages !== null && Array.from({ length: pages }, (_, index) => <LazyPage key={index + 1} pageNumber={index + 1} placeholderHeight={placeholderHeight} />)}
      </Document>
      {pages !== null && <div className={styles.count}>{pages} pages</div>}
    </div>
  );
}

export default function PdfView({ filePath }: { readonly filePath: string }) {
  const loaded = useFileLoad(filePath, readPdf);
  if (loaded.state === 'loading') return <Spinner />;
  if (loaded.state === 'failed')
    return <UnsupportedView filePath={filePath} title="This PDF can't be opened." message="The file could not be read. It may have been moved, or Ostrel may not have access to it." detail={loaded.error} />;
  return <PdfDocument filePath={filePath} data={loaded.value} />;
}
