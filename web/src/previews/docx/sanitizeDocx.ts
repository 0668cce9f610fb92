// Cleaning the document docx-preview rendered before it is shown. The frame's policy already stops
// scripts and loads; this removes them from the text too, so the document holds nothing live.

const REMOVED_ELEMENTS = [
  'script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'form', 'base', 'link', 'meta',
  'template', 'noscript', 'xmp', 'plaintext', 'listing', 'textarea', 'title',
];

const URL_ATTRIBUTES = new Set(['src', 'srcset', 'poster', 'background', 'action', 'formaction', 'ping', 'cite', 'longdesc', 'manifest', 'data', 'codebase']);

const isDataUrl = (value: string) => value.trim().toLowerCase().startsWith('data:');

export interface DocxStyleTokens {
  readonly bgSecondary: string;
  readonly spacingMd: string;
  readonly shadowMd: string;
  readonly text: string;
}

function removeComments(doc: Document): void {
  const walker = doc.createTreeWalker(doc, 0x80 /* NodeFilter.SHOW_COMMENT */);
  const comments: Node[] = [];
  while (walker.nextNode()) comments.push(walker.currentNode);
  for (const comment of comments) comment.parentNode?.removeChild(comment);
}

function cleanAttributes(element: Element): void {
  const isLink = element.localName === 'a';
  for (const attribute of [...element.attributes]) {
    const name = attribute.name.toLowerCase();
    const { value } = attribute;
    if (name.startsWith('on')) {
      element.removeAttribute(attribute.name);
    } else if (name === 'href' || name === 'xlink:href') {
      element.removeAttribute(attribute.name);
      if (isLink) {
        if (value !== '') element.setAttribute('data-href', value);
      } else if (isDataUrl(value)) {
        element.setAttribute(attribute.name, value);
      }
    } else if (URL_ATTRIBUTES.has(name) && !isDataUrl(value)) {
      element.removeAttribute(attribute.name);
    }
  }
}

/** A value from a token that cannot end its declaration or its style element. */
const cssValue = (value: string, fallback: string) => value.replace(/[<>;{}\\]/g, '').trim() || fallback;

export function docxStyle(tokens: DocxStyleTokens): string {
  const bg = cssValue(tokens.bgSecondary, '#f5f5f5');
  const spacing = cssValue(tokens.spacingMd, '16px');
  const shadow = cssValue(tokens.shadowMd, 'none');
  const text = cssValue(tokens.text, 'inherit');
  return [
    `html, body { margin: 0; min-height: 100%; background: ${bg}; }`,
    `.docx-content-wrapper { background: ${bg}; padding: ${spacing}; }`,
    `.docx-content-wrapper > section.docx-content { box-shadow: ${shadow}; margin-bottom: ${spacing}; }`,
    `a[data-href] { color: ${text}; text-decoration: underline; }`,
  ].join('\n');
}

/** Sanitises the rendered document in place. */
export function sanitizeDocxDocument(doc: Document, tokens: DocxStyleTokens): Document {
  for (const element of [...doc.querySelectorAll(REMOVED_ELEMENTS.join(','))]) element.remove();
  removeComments(doc);
  for (const style of doc.querySelectorAll('style')) style.textContent = (style.textContent ?? '').replace(/<\//g, '<\\/');
  for (const element of doc.querySelectorAll('*')) cleanAttributes(element);
  doc.title = 'DOCX preview';
  const style = doc.createElement('style');
  style.textContent = docxStyle(tokens);
  doc.head.append(style);
  return doc;
}
