// Which kinds of files the page knows by their extension, and what it does with each.

import documentFormats from './documentFormats.json';
import { importExtensions } from './importFormats';

/** The suffix of a playbook file name, one extension for every purpose. */
export const PLAYBOOK_SUFFIX = '.playbook.md';

/** The text a failed read of a file that is not text answers with. */
export const NOT_TEXT_DOCUMENT_ERROR = 'This file is not a text document.';

/**
 * The formats the editor opens as they stand, as the back end's table declares them:
 * documentFormats.json is held to that table by a back-end test (tests/convert/import_formats_test.cpp).
 */
export const DOCUMENT_FORMAT_EXTENSIONS: readonly string[] = documentFormats;
const DOCUMENT_EXTENSIONS = new Set(DOCUMENT_FORMAT_EXTENSIONS);
const IMPORTABLE_EXTENSIONS = new Set(importExtensions((format) => format.opensConverted));
const IMAGE_MIME_TYPES: Readonly<Record<string, string>> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
  svg: 'image/svg+xml',
};
const MIME_EXTENSIONS: Readonly<Record<string, string>> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/webp': 'webp',
  'image/gif': 'gif',
};

/** The extensions of the kinds the page cannot show, by kind. */
export const UNSUPPORTED_EXTENSIONS = {
  iwork: ['pages', 'numbers', 'key'],
  office: ['xlsx', 'xls', 'pptx', 'ppt', 'ods', 'odp'],
  media: ['mp4', 'mov', 'm4v', 'avi', 'mkv', 'webm', 'mp3', 'm4a', 'wav', 'aac', 'flac', 'ogg'],
  archive: ['zip', 'rar', '7z', 'tar', 'gz', 'tgz', 'dmg', 'pkg'],
  design: ['psd', 'ai', 'sketch', 'fig', 'indd'],
  ebook: ['epub'],
} as const;

const UNSUPPORTED_ALL = new Set<string>(Object.values(UNSUPPORTED_EXTENSIONS).flat());
const PREVIEWABLE_EXTENSIONS = new Set([...importExtensions(() => true), 'epub', ...Object.keys(IMAGE_MIME_TYPES), ...UNSUPPORTED_ALL]);
const CONVERTIBLE_EXTENSIONS = new Set(importExtensions((format) => format.converts));

/** Whether a tab path is one of the special paths ("settings://", "docs://…", "virtual://…"). */
export function isSpecialPath(path: string): boolean {
  return path.includes('://');
}

/** Whether the path is a draft that exists only in the page. */
export function isVirtualPath(path: string | null | undefined): boolean {
  return typeof path === 'string' && path.startsWith('virtual://');
}

/** The last segment of a path ("/" separates folders; a backslash is part of a file name here). */
export function lastSegment(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash === -1 ? path : path.slice(slash + 1);
}

/** The lower-cased text after the last dot of the last segment, when that dot is not its first character. */
export function extensionOf(path: string): string | null {
  const name = lastSegment(path);
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return null;
  return name.slice(dot + 1).toLowerCase();
}

/** The lower-cased text after the last dot anywhere in the path (used by the editor's view rules). */
function textAfterLastDot(path: string): string {
  const dot = path.lastIndexOf('.');
  return dot === -1 ? '' : path.slice(dot + 1).toLowerCase();
}

const hasExtensionIn = (set: ReadonlySet<string>) => (path: string) => {
  const extension = extensionOf(path);
  return extension !== null && set.has(extension);
};

/** Documents carry a front-matter id and get the document chrome (chat, markers, properties). */
export const isDocumentPath = hasExtensionIn(DOCUMENT_EXTENSIONS);
export const canHaveFrontmatterId = isDocumentPath;
export const supportsDocumentChrome = isDocumentPath;

/** Converted to Markdown when opened. */
export const isImportableFile = hasExtensionIn(IMPORTABLE_EXTENSIONS);
/** Opens in a preview rather than the editor. */
export const isPreviewableFile = hasExtensionIn(PREVIEWABLE_EXTENSIONS);
/** Offers "Convert to Markdown". */
export const isConvertibleFile = hasExtensionIn(CONVERTIBLE_EXTENSIONS);
export const isImageFile = hasExtensionIn(new Set(Object.keys(IMAGE_MIME_TYPES)));

/** A playbook: a file name ending in ".playbook.md" (any case) that is longer than that suffix. */
export function isPlaybookPath(path: string): boolean {
  const name = lastSegment(path);
  return name.length > PLAYBOOK_SUFFIX.length && name.toLowerCase().endsWith(PLAYBOOK_SUFFIX);
}

/** The MIME type of an image path; "application/octet-stream" for any other extension. */
export function imageMimeType(path: string): string {
  return IMAGE_MIME_TYPES[extensionOf(path) ?? ''] ?? 'application/octet-stream';
}

/** The extension for a pasted or attached image's MIME type (png, jpg, webp, gif), else null. */
export function extensionForImageMime(mime: string): string | null {
  return MIME_EXTENSIONS[mime.toLowerCase()] ?? null;
}

/** The editor renders Markdown and accepts dropped images: drafts and md, markdown, txt. */
export function isMarkdownViewPath(path: string): boolean {
  return isVirtualPath(path) || DOCUMENT_EXTENSIONS.has(textAfterLastDot(path));
}

/** Always soft-wrapped in the editor: drafts and md, markdown, txt, rtf. */
export function isAlwaysWrappedPath(path: string): boolean {
  return isVirtualPath(path) || DOCUMENT_EXTENSIONS.has(textAfterLastDot(path)) || textAfterLastDot(path) === 'rtf';
}
