// Screenshots for a report: checked, downscaled and re-encoded before they are attached, and
// redacted by burning black rectangles into them.

import { prepareImage } from '../chat/api';
import { nextScreenshotId, type Screenshot } from './supportDraftStore';
import { SUPPORT_LIMITS } from './supportLimits';

export const SCREENSHOT_MAX_SIDE = 2560;

export class ScreenshotError extends Error {}

export const TYPE_REFUSED = 'Only PNG, JPEG or WebP images can be attached.';
export const TOO_LARGE = 'This image is too large even after compression. Try a smaller area.';
export const NOT_ADDED = 'Could not add that image.';

/** The screenshot made from `file`; throws `ScreenshotError` with the user's sentence. */
export async function prepareScreenshot(file: Blob): Promise<Screenshot> {
  if (!SUPPORT_LIMITS.imageTypes.includes(file.type)) throw new ScreenshotError(TYPE_REFUSED);
  let prepared;
  try {
    prepared = await prepareImage(file, { maxSide: SCREENSHOT_MAX_SIDE, quality: 0.9, alwaysReencode: true });
    if (prepared.byteSize > SUPPORT_LIMITS.maxImageBytes) {
      URL.revokeObjectURL(prepared.objectUrl);
      prepared = await prepareImage(file, { maxSide: SCREENSHOT_MAX_SIDE, quality: 0.75, alwaysReencode: true });
    }
  } catch {
    throw new ScreenshotError(NOT_ADDED);
  }
  if (prepared.byteSize > SUPPORT_LIMITS.maxImageBytes) {
    URL.revokeObjectURL(prepared.objectUrl);
    throw new ScreenshotError(TOO_LARGE);
  }
  return { id: nextScreenshotId(), blob: prepared.data, objectUrl: prepared.objectUrl, mime: prepared.mime, width: prepared.width, height: prepared.height, byteSize: prepared.byteSize };
}

export interface Rect {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

/** A drawn rectangle in image pixels: kept inside the image, whole pixels, null when under 2 px. */
export function finishRect(start: { x: number; y: number }, end: { x: number; y: number }, imageWidth: number, imageHeight: number): Rect | null {
  const clampX = (value: number) => Math.min(imageWidth, Math.max(0, value));
  const clampY = (value: number) => Math.min(imageHeight, Math.max(0, value));
  const left = Math.round(clampX(Math.min(start.x, end.x)));
  const right = Math.round(clampX(Math.max(start.x, end.x)));
  const top = Math.round(clampY(Math.min(start.y, end.y)));
  const bottom = Math.round(clampY(Math.max(start.y, end.y)));
  if (right - left < 2 || bottom - top < 2) return null;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/** Burns `rects` (each grown by a pixel on every side) into the screenshot as black. */
export async function applyRedaction(shot: Screenshot, rects: readonly Rect[]): Promise<Screenshot> {
  const bitmap = await createImageBitmap(shot.blob);
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    if (context === null) throw new Error('Canvas is not available.');
    context.drawImage(bitmap, 0, 0);
    context.fillStyle = '#000000';
    for (const rect of rects) context.fillRect(rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
    if (blob === null) throw new Error('Could not apply the redaction.');
    return { id: nextScreenshotId(), blob, objectUrl: URL.createObjectURL(blob), mime: 'image/jpeg', width: bitmap.width, height: bitmap.height, byteSize: blob.size };
  } finally {
    bitmap.close();
  }
}
