// Local pictures of one text line embedded into the export: as data URLs in HTML, as export images
// in PDF. References inside code spans, web addresses and pictures that cannot be read stay as text.

import { bytesToBase64, newImageId } from './base64';
import { escapeHtml } from './formulas';

export const MAX_PICTURE_BYTES = 25 * 1024 * 1024;

export interface ExportImage {
  readonly id: string;
  readonly mime: 'image/png' | 'image/jpeg';
  /** Sent as they are, beside the export's arguments. */
  readonly bytes: Uint8Array;
}

export interface PictureReader {
  /** The files a local URL may name, in the order they are tried. */
  candidates(url: string): readonly string[];
  readFile(path: string): Promise<Uint8Array>;
}

const PICTURE_TYPES: Readonly<Record<string, string>> = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', webp: 'image/webp', gif: 'image/gif' };
// ALT may hold balanced brackets one level deep, as Markdown allows.
const REFERENCE = /!\[((?:[^[\]\n]|\[[^[\]\n]*\])*)\]\(\s*([^\s)]+)(?:\s+(?:"[^"]*"|'[^']*'))?\s*\)/g;

/** The [start, end) ranges of the line's code spans: a backtick run up to the next run of the same length. */
export function codeSpanRanges(line: string): [number, number][] {
  const runs = [...line.matchAll(/`+/g)].map((match) => ({ start: match.index, length: match[0].length }));
  const ranges: [number, number][] = [];
  for (let index = 0; index < runs.length; index += 1) {
    const open = runs[index]!;
    const closeIndex = runs.findIndex((run, other) => other > index && run.length === open.length);
    if (closeIndex < 0) continue;
    const close = runs[closeIndex]!;
    ranges.push([open.start, close.start + close.length]);
    index = closeIndex;
  }
  return ranges;
}

/** ALT without a trailing "|WIDTH" (digits, above zero), and that width. */
export function splitAltWidth(rawAlt: string): { readonly alt: string; readonly width: string | null } {
  const bar = rawAlt.lastIndexOf('|');
  if (bar >= 0) {
    const width = rawAlt.slice(bar + 1);
    if (/^\d+$/.test(width) && Number(width) > 0) return { alt: rawAlt.slice(0, bar), width: String(Number(width)) };
  }
  return { alt: rawAlt, width: null };
}

function typeOf(path: string): string | null {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? null : (PICTURE_TYPES[name.slice(dot + 1).toLowerCase()] ?? null);
}

/** Whether the bytes start as the type says; the PDF command refuses pictures that do not. */
function signatureMatches(bytes: Uint8Array, mime: string): boolean {
  if (mime === 'image/png') return bytes.length >= 8 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47;
  if (mime === 'image/jpeg') return bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;
  return true;
}

/** The picture a local URL names, or null when none of its candidates can be embedded. */
async function loadPicture(url: string, format: 'html' | 'pdf', reader: PictureReader): Promise<{ bytes: Uint8Array; mime: string } | null> {
  for (const path of reader.candidates(url)) {
    const mime = typeOf(path);
    if (mime === null) return null;
    if (format === 'pdf' && mime !== 'image/png' && mime !== 'image/jpeg') return null;
    let bytes: Uint8Array;
    try {
      bytes = await reader.readFile(path);
    } catch {
      continue;
    }
    if (bytes.length > MAX_PICTURE_BYTES) {
      console.warn('[export] image skipped, over the size limit:', path);
      return null;
    }
    if (!signatureMatches(bytes, mime)) {
      console.warn('[export] image skipped, its bytes are not', mime, path);
      return null;
    }
    return { bytes, mime };
  }
  return null;
}

/**
 * The line with its local pictures embedded; PDF pictures are added to `images`. The pictures of the
 * line are read concurrently and placed in their order.
 */
export async function embedLinePictures(line: string, format: 'html' | 'pdf', reader: PictureReader, images: ExportImage[]): Promise<string> {
  const spans = codeSpanRanges(line);
  const inCode = (position: number) => spans.some(([start, end]) => position >= start && position < end);
  const references = [...line.matchAll(REFERENCE)].filter((match) => !inCode(match.index) && !match[2]!.includes('://'));
  if (references.length === 0) return line;
  const loaded = await Promise.all(references.map((match) => loadPicture(match[2]!, format, reader)));
  let output = '';
  let cursor = 0;
  references.forEach((match, index) => {
    const picture = loaded[index];
    output += line.slice(cursor, match.index);
    cursor = match.index + match[0].length;
    if (picture === null || picture === undefined) {
      output += match[0];
      return;
    }
    const { alt, width } = splitAltWidth(match[1]!);
    if (format === 'html') {
      const widthAttribute = width === null ? '' : ` width="${width}"`;
      output += `<img src="data:${picture.mime};base64,${bytesToBase64(picture.bytes)}" alt="${escapeHtml(alt)}"${widthAttribute}>`;
    } else {
      const id = newImageId();
      images.push({ id, mime: picture.mime as ExportImage['mime'], bytes: picture.bytes });
      output += `![${alt.replace(/[[\]]/g, '')}](export-image:${id})`;
    }
  });
  return output + line.slice(cursor);
}
