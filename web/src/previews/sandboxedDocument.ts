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

/** Serialises a document as "<!DOCTYPE html>", a line break and its root element's markup. */
export function serializeDocument(doc: Document): string {
  return `<!DOCTYPE html>\n${doc.documentElement.outerHTML}`;
}

/** The HTML text as the frame's source document, with the policy and the scroll-bar style first in its head. */
export function sandboxedHtml(html: string, colours: FrameColours = frameColours()): string {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const policy = doc.createElement('meta');
  policy.setAttribute('http-equiv', 'Content-Security-Policy');
  policy.setAttribute('content', FRAME_POLICY);
  const style = doc.createElement('style');
  style.textContent = scrollbarStyle(colours);
  doc.head.prepend(policy, style);
  return serializeDocument(doc);
}
