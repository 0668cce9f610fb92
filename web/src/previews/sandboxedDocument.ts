// The document a foreign or converted HTML text becomes before it is shown: its own content-security
// policy first in the head, so that nothing in it can load from the disk or the network or run a
// script even before the frame's sandbox is considered.

export const FRAME_POLICY = "default-src 'none'; img-src data:; style-src 'unsafe-inline'; font-src data:; media-src data:";

export interface FrameColours {
  readonly border: string;
  readonly thumbHover: string;
}

/** The page's current token values for the frame's scroll bars. */
export function frameColours(root: Element | null = globalThis.document?.documentElement ?? null): FrameColours {
  const style = root === null ? null : getComputedStyle(root);
  const token = (name: string, fallback: string) => style?.getPropertyValue(name).trim() || fallback;
  return { border: token('--color-border', '#d0d0d0'), thumbHover: token('--color-text-faint', '#999999') };
}

/** A CSS value taken from a token cannot end its style element or its declaration. */
const cssValue = (value: string) => value.replace(/[<>;{}\\]/g, '');

export function scrollbarStyle(colours: FrameColours): string {
  return [
    '::-webkit-scrollbar { width: 8px; height: 8px; }',
    '::-webkit-scrollbar-track { background: transparent; }',
    `::-webkit-scrollbar-thumb { background: ${cssValue(colours.border)}; border-radius: 4px; }`,
    `::-webkit-scrollbar-thumb:hover { background: ${cssValue(colours.thumbHover)}; }`,
  ].join('\n');
}

export interface PageColours {
  readonly text: string;
  readonly background: string;
  readonly border: string;
}

/** The page's current text, background and border colours. */
export function pageColours(root: Element | null = globalThis.document?.documentElement ?? null): PageColours {
  const style = root === null ? null : getComputedStyle(root);
  const token = (name: string, fallback: string) => style?.getPropertyValue(name).trim() || fallback;
  return {
    text: token('--color-text-primary', '#1f1f1f'),
    background: token('--color-bg-primary', '#ffffff'),
    border: token('--color-border', '#d0d0d0'),
  };
}

/**
 * The style that draws a document converted for its preview (RTF, OpenDocument text) in the page's
 * own colours, over the colours its converted text comes with, so that it reads in either theme.
 */
export function convertedPreviewStyle(colours: PageColours): string {
  return [
    `html, body { color: ${cssValue(colours.text)} !important; background: ${cssValue(colours.background)} !important; }`,
    `td, th { border-color: ${cssValue(colours.border)} !important; }`,
  ].join('\n');
}

/** Serialises a document as "<!DOCTYPE html>", a line break and its root element's markup. */
export function serializeDocument(doc: Document): string {
  return `<!DOCTYPE html>\n${doc.documentElement.outerHTML}`;
}

/**
 * The HTML text as the frame's source document, with the policy and the scroll-bar style first in
 * its head; `lastStyle`, when given, comes last in the head, after the document's own styles.
 */
export function sandboxedHtml(html: string, colours: FrameColours = frameColours(), lastStyle?: string): string {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const policy = doc.createElement('meta');
  policy.setAttribute('http-equiv', 'Content-Security-Policy');
  policy.setAttribute('content', FRAME_POLICY);
  const style = doc.createElement('style');
  style.textContent = scrollbarStyle(colours);
  doc.head.prepend(policy, style);
  if (lastStyle !== undefined) {
    const last = doc.createElement('style');
    last.textContent = lastStyle;
    doc.head.append(last);
  }
  return serializeDocument(doc);
}
