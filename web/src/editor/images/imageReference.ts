// Image Markdown as text: reading a reference with its optional "|width", writing one, which URLs
// are shown as pictures, and the file types and names of pictures.

export interface ImageReference {
  readonly alt: string;
  readonly url: string;
  readonly width: number | null;
}

const REFERENCE = /^!\[([\s\S]*)\]\(\s*(\S+?)(?:\s+"(?:[^"\\]|\\.)*"|\s+'(?:[^'\\]|\\.)*')?\s*\)$/;

/** The reference of an image node's text, or null when it does not parse. */
export function parseImageReference(text: string): ImageReference | null {
  const match = REFERENCE.exec(text);
  if (match === null) return null;
  const [, rawAlt = '', url = ''] = match;
  const bar = rawAlt.lastIndexOf('|');
  if (bar >= 0) {
    const width = rawAlt.slice(bar + 1);
    if (/^\d+$/.test(width) && Number(width) > 0) return { alt: rawAlt.slice(0, bar), url, width: Number(width) };
  }
  return { alt: rawAlt, url, width: null };
}

export const IMAGE_TYPES: Readonly<Record<string, string>> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
  svg: 'image/svg+xml',
};

/** The pasted picture types and the extension each is saved with. */
export const PASTE_EXTENSIONS: Readonly<Record<string, string>> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/webp': 'webp',
  'image/gif': 'gif',
};

function extensionOf(url: string): string {
  const path = url.split(/[?#]/)[0] ?? '';
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot + 1).toLowerCase();
}

export function mimeTypeOf(path: string): string {
  return IMAGE_TYPES[extensionOf(path)] ?? 'application/octet-stream';
}

/** Whether a URL is shown as a picture: a local path of an image type (no scheme, data or video). */
export function isPictureUrl(url: string): boolean {
  if (url.includes('://') || url.startsWith('data:')) return false;
  const extension = extensionOf(url);
  return extension !== 'mp4' && extension in IMAGE_TYPES;
}

/** "![alt](url)": the alt on one line without brackets, the URL in angle brackets when it needs them. */
export function imageMarkdown(url: string, alt: string): string {
  const cleanAlt = alt.replace(/\r?\n|\r/g, ' ').replace(/[[\]]/g, '').trim();
  let cleanUrl = url.trim();
  if (/[\s()]/.test(cleanUrl)) cleanUrl = `<${cleanUrl.replace(/[<>]/g, '')}>`;
  return `![${cleanAlt}](${cleanUrl})`;
}

const two = (n: number) => String(n).padStart(2, '0');

/** The local date and time as YYYYMMDD-HHMMSS. */
export function pasteStamp(date: Date): string {
  return `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}-${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`;
}

/** The n-th try of a pasted picture's name: the plain stamp first, then "-2", "-3", … */
export function pastedFileName(stamp: string, extension: string, attempt: number): string {
  return attempt <= 1 ? `pasted-${stamp}.${extension}` : `pasted-${stamp}-${attempt}.${extension}`;
}
