// The size of a diagram's picture in a PDF: 2.5 times its SVG size, its longer side at most 4000 px.

export const RASTER_SCALE = 2.5;
export const RASTER_MAX_SIDE = 4000;

export function rasterSize(width: number, height: number): { readonly width: number; readonly height: number } {
  let w = Math.ceil(width * RASTER_SCALE);
  let h = Math.ceil(height * RASTER_SCALE);
  const longer = Math.max(w, h);
  if (longer > RASTER_MAX_SIDE) {
    const scale = RASTER_MAX_SIDE / longer;
    w = Math.max(1, Math.floor(w * scale));
    h = Math.max(1, Math.floor(h * scale));
  }
  return { width: w, height: h };
}

/** The SVG's own size: its width and height, replaced by the viewBox's when those are positive. */
export function svgSize(width: string | null, height: string | null, viewBox: string | null): { width: number; height: number } | null {
  let w = Number.parseFloat(width ?? '');
  let h = Number.parseFloat(height ?? '');
  const box = (viewBox ?? '').trim().split(/[\s,]+/).map(Number);
  if (box.length === 4 && box[2]! > 0 && box[3]! > 0) {
    w = box[2]!;
    h = box[3]!;
  }
  return Number.isFinite(w) && Number.isFinite(h) && w > 0 && h > 0 ? { width: w, height: h } : null;
}
