// A diagram's SVG drawn into a PNG for the PDF export, on a white canvas (the light chart surface).

import { rasterSize, svgSize } from './rasterSize';

export const SVG_LOAD_TIMEOUT_MS = 15_000;

/** A mark per canvas drawn, its detail the bytes of the canvases alive at that moment (the benchmarks read it). */
export const CANVAS_MARK = 'export:canvas';
let liveCanvasBytes = 0;

/** The SVG text with its size written back and the font rule at its start; throws the reason otherwise. */
export function preparedSvg(svgText: string, fontFace: string | null): { readonly text: string; readonly width: number; readonly height: number } {
  const parsed = new DOMParser().parseFromString(svgText, 'image/svg+xml');
  const root = parsed.documentElement;
  if (root === null || root.localName !== 'svg') throw new Error('Not an SVG document');
  const size = svgSize(root.getAttribute('width'), root.getAttribute('height'), root.getAttribute('viewBox'));
  if (size === null) throw new Error('SVG has no usable size');
  root.setAttribute('width', String(size.width));
  root.setAttribute('height', String(size.height));
  if (fontFace !== null) {
    const style = parsed.createElementNS('http://www.w3.org/2000/svg', 'style');
    style.textContent = fontFace;
    root.insertBefore(style, root.firstChild);
  }
  return { text: new XMLSerializer().serializeToString(parsed), ...size };
}

function loadImage(url: string, timeoutMs: number): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    const timer = setTimeout(() => {
      image.onload = null;
      image.onerror = null;
      image.src = '';
      reject(new Error('SVG image load timed out'));
    }, timeoutMs);
    image.onload = () => {
      clearTimeout(timer);
      resolve(image);
    };
    image.onerror = () => {
      clearTimeout(timer);
      reject(new Error('SVG image could not be loaded'));
    };
    image.src = url;
  });
}

/** The PNG bytes of an SVG picture at the export's raster size. */
export async function rasteriseSvg(svgText: string, fontFace: string | null, timeoutMs = SVG_LOAD_TIMEOUT_MS): Promise<Uint8Array> {
  const svg = preparedSvg(svgText, fontFace);
  const canvasSize = rasterSize(svg.width, svg.height);
  const image = await loadImage(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg.text)}`, timeoutMs);
  const canvas = document.createElement('canvas');
  canvas.width = canvasSize.width;
  canvas.height = canvasSize.height;
  const bytes = canvas.width * canvas.height * 4;
  liveCanvasBytes += bytes;
  performance.mark(CANVAS_MARK, { detail: { bytes: liveCanvasBytes } });
  try {
    const context = canvas.getContext('2d');
    if (context === null) throw new Error('Canvas produced no PNG');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (blob === null) throw new Error('Canvas produced no PNG');
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    // Releases the canvas's pixels at once; a series draws hundreds of them.
    liveCanvasBytes -= bytes;
    canvas.width = 0;
    canvas.height = 0;
  }
}
