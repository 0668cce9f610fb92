// What a link's target names: an external address, a section of the same document, another
// document (with an optional section), or nothing the page follows.

export type LinkTarget =
  | { readonly kind: 'external'; readonly href: string }
  | { readonly kind: 'anchor'; readonly section: string }
  | { readonly kind: 'doc'; readonly path: string; readonly section: string | null }
  | { readonly kind: 'unsupported' };

const SCHEME = /^([A-Za-z][A-Za-z0-9+.-]*):/;
const EXTERNAL_SCHEMES = new Set(['http', 'https', 'mailto']);

/** A section name: percent-decoded (the raw text when that fails), leading "#" signs and blanks removed. */
export function cleanSectionName(text: string): string {
  let decoded = text;
  try {
    decoded = decodeURIComponent(text);
  } catch {
    decoded = text;
  }
  return decoded.replace(/^[#\s]+/, '').trimEnd();
}

export function classifyLink(text: string): LinkTarget {
  const target = text.trim();
  if (target === '') return { kind: 'unsupported' };
  const scheme = SCHEME.exec(target);
  if (scheme !== null) {
    return EXTERNAL_SCHEMES.has((scheme[1] ?? '').toLowerCase()) ? { kind: 'external', href: target } : { kind: 'unsupported' };
  }
  if (target.startsWith('#')) {
    const section = cleanSectionName(target);
    return section === '' ? { kind: 'unsupported' } : { kind: 'anchor', section };
  }
  if (target.startsWith('//') || target.startsWith('/') || target.startsWith('~')) return { kind: 'unsupported' };
  const hash = target.indexOf('#');
  const path = hash === -1 ? target : target.slice(0, hash);
  if (path === '') return { kind: 'unsupported' };
  const section = hash === -1 ? '' : cleanSectionName(target.slice(hash + 1));
  return { kind: 'doc', path, section: section === '' ? null : section };
}
