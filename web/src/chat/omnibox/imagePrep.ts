// A pasted image made ready to send: large ones scaled so their longer side is at most 1568 px and
// sent as JPEG; small ones kept as they are.

import { newId } from '../ids';
import type { AttachmentMime, PendingAttachment } from '../types';

export const MAX_IMAGE_SIDE = 1568;
export const KEEP_AS_IS_BYTES = 204_800;
export const JPEG_QUALITY = 0.85;
export const ATTACHMENT_MIMES: readonly AttachmentMime[] = ['image/png', 'image/jpeg', 'image/webp', 'image/gif'];

/** How an image is prepared; the chat's attachments use the defaults. */
export interface ImagePrepOptions {
  readonly maxSide?: number;
  readonly quality?: number;
  /** Re-encode as JPEG even when the image could be kept as it is. */
  readonly alwaysReencode?: boolean;
}

export interface ImagePlan {
  /** The image needs no change. */
  readonly asIs: boolean;
  readonly width: number;
  readonly height: number;
  readonly scaled: boolean;
}

/** What to do with an image of that size and byte count. */
export function planImage(width: number, height: number, byteSize: number, options: ImagePrepOptions = {}): ImagePlan {
  const scale = Math.min(1, (options.maxSide ?? MAX_IMAGE_SIDE) / Math.max(width, height));
  if (scale === 1 && byteSize <= KEEP_AS_IS_BYTES && options.alwaysReencode !== true) return { asIs: true, width, height, scaled: false };
  return { asIs: false, width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)), scaled: scale < 1 };
}

async function encodeJpeg(bitmap: ImageBitmap, width: number, height: number, quality: number): Promise<Blob | null> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (context === null) return null;
  context.drawImage(bitmap, 0, 0, width, height);
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
}

const mimeOf = (type: string): AttachmentMime => (ATTACHMENT_MIMES.includes(type as AttachmentMime) ? (type as AttachmentMime) : 'image/png');

/** The pending attachment of a pasted image file; rejects when it cannot be decoded. */
export async function prepareImage(file: Blob & { readonly name?: string }, options: ImagePrepOptions = {}): Promise<PendingAttachment> {
  const bitmap = await createImageBitmap(file);
  const plan = planImage(bitmap.width, bitmap.height, file.size, options);
  let data: Blob = file;
  let mime = mimeOf(file.type);
  let { width, height } = { width: bitmap.width, height: bitmap.height };
  if (!plan.asIs) {
    const jpeg = await encodeJpeg(bitmap, plan.width, plan.height, options.quality ?? JPEG_QUALITY);
    if (jpeg !== null && (plan.scaled || options.alwaysReencode === true || file.size > jpeg.size)) {
      data = jpeg;
      mime = 'image/jpeg';
      width = plan.width;
      height = plan.height;
    }
  }
  bitmap.close();
  const name = typeof file.name === 'string' && file.name !== '' ? file.name : undefined;
  return { id: newId('att'), data, objectUrl: URL.createObjectURL(data), mime, width, height, byteSize: data.size, ...(name !== undefined ? { name } : {}) };
}
