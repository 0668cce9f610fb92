// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { sanitizeDocxDocument, docxStyle } from './docx/sanitizeDocx';
import { convertedPreviewStyle, FRAME_POLICY, sandboxedHtml } from './sandboxedDocument';
import { chooseView, LEGACY_DOC_NOTICE } from './chooseView';
import { formatFileSize, imageTooLargeText, MAX_IMAGE_BYTES } from './imageLimits';

const tokens = { bgSecondary: '#eee', spacingMd: '', shadowMd: '0 1px 2px black', text: '#111' };

function sanitized(body: string, head = ''): Document {
  const doc = document.implementation.createHTMLDocument('x');
  doc.head.innerHTML = head;
  doc.body.innerHTML = body;
  return sanitizeDocxDocument(doc, tokens);
}

describe('sanitizeDocxDocument', () => {
  it.each([
    ['<script>alert(1)</script><p>a</p>', '<p>a</p>'],
    ['<iframe src="https://x"></iframe><object data="x"></object><embed src="x"><p>a</p>', '<p>a</p>'],
    ['<form action="https://x"><textarea>t</textarea></form><p>a</p>', '<p>a</p>'],
    ['<template><img src=x></template><noscript>n</noscript><p>a</p>', '<p>a</p>'],
    ['<!-- hidden --><p>a</p>', '<p>a</p>'],
    ['<p onclick="x()" onmouseover="y()">a</p>', '<p>a</p>'],
    ['<a href="https://example.com">link</a>', '<a data-href="https://example.com">link</a>'],
    ['<a href="">link</a>', '<a>link</a>'],
    ['<img src="https://example.com/a.png">', '<img>'],
    ['<img src=" DATA:image/png;base64,AA">', '<img src=" DATA:image/png;base64,AA">'],
    ['<div background="http://x" style="color:red">a</div>', '<div style="color:red">a</div>'],
    ['<svg><use xlink:href="https://x#a"></use></svg>', '<svg><use></use></svg>'],
    ['<video poster="http://x"></video>', '<video></video>'],
  ])('%s becomes %s', (input, output) => {
    expect(sanitized(input).body.innerHTML).toBe(output);
  });

  it('keeps style text from closing its element', () => {
    const doc = sanitized('<p>a</p>', '<style>p{}</style><script>x</script>');
    const style = doc.head.querySelector('style')!;
    style.textContent = 'p{}</style><script>alert(1)</script>';
    sanitizeDocxDocument(doc, tokens);
    expect(doc.head.querySelector('style')!.textContent).toBe('p{}<\\/style><script>alert(1)<\\/script>');
    const reparsed = new DOMParser().parseFromString(`<!DOCTYPE html>\n${doc.documentElement.outerHTML}`, 'text/html');
    expect(reparsed.querySelectorAll('script')).toHaveLength(0);
  });

  it('titles the document and appends the page style, with a default spacing', () => {
    const doc = sanitized('<p>a</p>', '<title>Evil</title><meta http-equiv="refresh" content="0;url=https://x"><link rel="stylesheet" href="https://x">');
    expect(doc.title).toBe('DOCX preview');
    expect(doc.head.querySelectorAll('meta, link')).toHaveLength(0);
    expect(doc.head.querySelector('style:last-of-type')!.textContent).toBe(docxStyle(tokens));
    expect(docxStyle(tokens)).toContain('padding: 16px');
    expect(docxStyle({ ...tokens, text: 'red;}</style><script>' })).not.toMatch(/[<>{};]\s*script/);
  });
});

describe('sandboxedHtml', () => {
  it('puts the policy first in the head, then the scroll-bar style, before anything of the document', () => {
    const out = sandboxedHtml('<html><head><meta http-equiv="Content-Security-Policy" content="default-src *"><script>1</script></head><body><p>x</p></body></html>', { border: '#ccc', thumbHover: '#999' });
    expect(out.startsWith('<!DOCTYPE html>\n<html>')).toBe(true);
    const doc = new DOMParser().parseFromString(out, 'text/html');
    const first = doc.head.children[0]!;
    expect(first.getAttribute('http-equiv')).toBe('Content-Security-Policy');
    expect(first.getAttribute('content')).toBe(FRAME_POLICY);
    expect(doc.head.children[1]!.localName).toBe('style');
    expect(doc.head.children[1]!.textContent).toContain('border-radius: 4px');
  });

  it('draws a converted document in the page\'s colours after its own style', () => {
    const converted = '<html><head><style>body { color: #d4d4d4; background: #1e1e1e; }</style></head><body><p>x</p></body></html>';
    const style = convertedPreviewStyle({ text: '#1f1f1f', background: '#ffffff', border: '#ddd' });
    const doc = new DOMParser().parseFromString(sandboxedHtml(converted, { border: '#ccc', thumbHover: '#999' }, style), 'text/html');
    const styles = [...doc.head.querySelectorAll('style')];
    expect(styles.at(-1)!.textContent).toBe(style);
    expect(style).toContain('color: #1f1f1f !important; background: #ffffff !important');
    expect(convertedPreviewStyle({ text: 'red;}</style><script>', background: 'x', border: 'y' })).not.toMatch(/[<>{};]\s*script/);
  });

  it('wraps a fragment into a whole document', () => {
    const doc = new DOMParser().parseFromString(sandboxedHtml('<p>only</p>', { border: 'x', thumbHover: 'y' }), 'text/html');
    expect(doc.body.innerHTML).toBe('<p>only</p>');
    expect(doc.head.firstElementChild!.getAttribute('content')).toBe(FRAME_POLICY);
  });
});

describe('chooseView', () => {
  it.each([
    ['/a/Photo.JPEG', { view: 'image' }],
    ['/a/x.svg', { view: 'image' }],
    ['/a/x.pdf', { view: 'pdf' }],
    ['/a/REPORT.DOCX', { view: 'docx' }],
    ['/a/old.doc', { view: 'unsupported', ...LEGACY_DOC_NOTICE }],
    ['/a/x.rtf', { view: 'html', mode: 'convert' }],
    ['/a/x.odt', { view: 'html', mode: 'convert' }],
    ['/a/x.HTM', { view: 'html', mode: 'raw' }],
    ['/a/x.epub', { view: 'unsupported' }],
  ])('%s gets %j', (path, choice) => {
    expect(chooseView(path)).toEqual(choice);
  });
});

describe('image limits', () => {
  it('names the limit and sizes', () => {
    expect(MAX_IMAGE_BYTES).toBe(26_214_400);
    expect(imageTooLargeText()).toBe('Image is too large to preview (over 25 MB)');
    expect([1023, 1024, 1536, 1024 * 1024, 5.25 * 1024 * 1024].map(formatFileSize)).toEqual(['1023 B', '1.0 KB', '1.5 KB', '1.0 MB', '5.3 MB']);
  });
});
