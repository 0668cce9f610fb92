import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState } from '@codemirror/state';
import { markdownLanguage } from '../extensions';
import { hostPathFacet } from '../hostPathFacet';
import { imageMarkdown, isPictureUrl, parseImageReference, pastedFileName, pasteStamp } from './imageReference';
import { resolveImage, OUTSIDE_WORKSPACE, type ResolverContext } from './imageResolver';
import { imageContextEffect, imageContextField, imageLines, picturesField } from './imageDecorations';
import { insertImageLines } from './imageInsert';
import { PictureWidget } from './imageWidget';

describe('image reference', () => {
  it.each([
    ['![A cat](cat.png)', { alt: 'A cat', url: 'cat.png', width: null }],
    ['![A cat|300](cat.png)', { alt: 'A cat', url: 'cat.png', width: 300 }],
    ['![A cat|0](cat.png)', { alt: 'A cat|0', url: 'cat.png', width: null }],
    ['![A cat|wide](cat.png)', { alt: 'A cat|wide', url: 'cat.png', width: null }],
    ['![a|b|40](x.png "Title")', { alt: 'a|b', url: 'x.png', width: 40 }],
    ['![](  pics/x.png  )', { alt: '', url: 'pics/x.png', width: null }],
    ['![x](two words.png)', null],
  ])('%s', (text, expected) => {
    expect(parseImageReference(text)).toEqual(expected);
  });

  it.each([
    ['cat.png', true],
    ['CAT.JPEG', true],
    ['a.svg?x=1', true],
    ['clip.mp4', false],
    ['notes.txt', false],
    ['https://example.org/cat.png', false],
    ['data:image/png;base64,AAAA', false],
  ])('%s is shown as a picture: %s', (url, shown) => {
    expect(isPictureUrl(url)).toBe(shown);
  });
});

describe('image markdown', () => {
  it.each([
    ['assets/a.png', '', '![](assets/a.png)'],
    ['  a.png ', ' two\nlines ', '![two lines](a.png)'],
    ['a.png', '[bracketed]', '![bracketed](a.png)'],
    ['my pic.png', '', '![](<my pic.png>)'],
    ['x(1)<y>.png', '', '![](<x(1)y.png>)'],
  ])('%s with alt %j', (url, alt, expected) => {
    expect(imageMarkdown(url, alt)).toBe(expected);
  });
});

describe('resolver', () => {
  const files: ResolverContext = { hostPath: '/w/notes/doc.md', roots: ['/w'], importId: null, appDataPath: null };
  it.each<[string, Partial<ResolverContext>, string, unknown]>([
    ['beside the document, then from the root', {}, 'pics/a.png', { kind: 'files', candidates: ['/w/notes/pics/a.png', '/w/pics/a.png'] }],
    ['climbing to the root once', {}, '../a.png', { kind: 'files', candidates: ['/w/a.png'] }],
    ['out of the root with ".."', {}, '../../etc/a.png', { kind: 'error', reason: OUTSIDE_WORKSPACE }],
    ['percent-encoded dots out of the root', {}, '%2e%2e/%2e%2e/a.png', { kind: 'error', reason: OUTSIDE_WORKSPACE }],
    ['a percent-encoded absolute path', {}, '%2Fetc%2Fa.png', { kind: 'error', reason: OUTSIDE_WORKSPACE }],
    ['a percent-encoded space', {}, 'my%20pic.png', { kind: 'files', candidates: ['/w/notes/my pic.png', '/w/my pic.png'] }],
    ['an absolute path', {}, '/etc/a.png', { kind: 'error', reason: OUTSIDE_WORKSPACE }],
    ['a home path', {}, '~/a.png', { kind: 'error', reason: OUTSIDE_WORKSPACE }],
    ['a protocol-relative URL', {}, '//host/a.png', { kind: 'error', reason: OUTSIDE_WORKSPACE }],
    ['a scheme', {}, 'file:a.png', { kind: 'error', reason: OUTSIDE_WORKSPACE }],
    ['a document outside every root', { hostPath: '/other/doc.md' }, 'a.png', { kind: 'error', reason: OUTSIDE_WORKSPACE }],
    ['roots not loaded yet', { roots: null }, 'a.png', { kind: 'source' }],
    ['a draft without an import', { hostPath: 'virtual://1' }, 'assets/img-0123456789ab.png', { kind: 'source' }],
    ['an import before the data folder is known', { hostPath: 'virtual://1', importId: 'imp1' }, 'assets/img-0123456789ab.png', { kind: 'source' }],
    [
      'an import from its staging folder',
      { hostPath: 'virtual://1', importId: 'imp1', appDataPath: '/data' },
      'assets/img-0123456789ab.png',
      { kind: 'files', candidates: ['/data/import-staging/imp1/img-0123456789ab.png'] },
    ],
    ['an import asking for another file', { hostPath: 'virtual://1', importId: 'imp1', appDataPath: '/data' }, 'assets/../x.png', { kind: 'source' }],
    ['another scheme of document', { hostPath: 'docs://manual/a.md' }, 'a.png', { kind: 'source' }],
  ])('%s', (_name, context, url, expected) => {
    expect(resolveImage(url, { ...files, ...context })).toEqual(expected);
  });
});

describe('paste names', () => {
  it.each([
    [1, 'pasted-20260105-090807.png'],
    [2, 'pasted-20260105-090807-2.png'],
    [3, 'pasted-20260105-090807-3.png'],
  ])('attempt %i is %s', (attempt, name) => {
    expect(pastedFileName(pasteStamp(new Date(2026, 0, 5, 9, 8, 7)), 'png', attempt)).toBe(name);
  });
});

function stateOf(doc: string, caret: number): EditorState {
  let state = EditorState.create({
    doc,
    selection: EditorSelection.cursor(caret),
    extensions: [markdownLanguage(), hostPathFacet.of('/w/doc.md'), imageContextField, picturesField],
  });
  ensureSyntaxTree(state, doc.length, 1000);
  state = state.update({ effects: imageContextEffect.of({ roots: ['/w'], importId: null, appDataPath: null }) }).state;
  return state;
}

function widgets(state: EditorState): PictureWidget[] {
  const found: PictureWidget[] = [];
  const cursor = state.field(picturesField).decorations.iter();
  for (; cursor.value !== null; cursor.next()) found.push(cursor.value.spec.widget as PictureWidget);
  return found;
}

describe('which images are shown', () => {
  const doc = 'Top\n![one|300](a.png)\nText with ![inline](b.png) inside\n  ![link](https://x.org/c.png)  \n![out](../../d.png)\nEnd';

  it('shows only images alone on their line with a local picture URL', () => {
    expect(imageLines(stateOf(doc, 0)).map((line) => line.url)).toEqual(['a.png', '../../d.png']);
    const shown = widgets(stateOf(doc, 0));
    expect(shown.map((widget) => [widget.spec.url, widget.spec.width, widget.spec.error])).toEqual([
      ['a.png', 300, null],
      ['../../d.png', null, OUTSIDE_WORKSPACE],
    ]);
  });

  it('shows the source of the line the caret is on', () => {
    expect(widgets(stateOf(doc, 6)).map((widget) => widget.spec.url)).toEqual(['../../d.png']);
  });
});

describe('the pictures kept through edits', () => {
  const doc = 'Top\n\n![one](a.png)\n\nMiddle\n\n![two|40](b.png)\n\nEnd';
  const shownAfter = (changes: { from: number; to?: number; insert?: string }) => {
    const state = stateOf(doc, doc.length).update({ changes, selection: { anchor: 0 } }).state;
    ensureSyntaxTree(state, state.doc.length, 1000);
    const parsed = state.update({}).state;
    return { kept: widgets(parsed).map((widget) => widget.spec.url), fresh: imageLines(parsed).map((line) => line.url), state: parsed };
  };

  it.each<[string, { from: number; to?: number; insert?: string }, string[]]>([
    ['typing above both', { from: 0, insert: 'More ' }, ['a.png', 'b.png']],
    ['typing a new image line', { from: doc.length, insert: '\n\n![three](c.png)' }, ['a.png', 'b.png', 'c.png']],
    ['breaking an image line', { from: doc.indexOf('](a.png)'), to: doc.indexOf('](a.png)') + 1 }, ['b.png']],
    ['opening a fence above an untouched image line', { from: doc.indexOf('Middle'), insert: '```\n' }, ['a.png']],
  ])('after %s they are the image lines of the text', (_name, changes, expected) => {
    const { kept, fresh } = shownAfter(changes);
    expect(kept).toEqual(expected);
    expect(fresh).toEqual(expected);
  });

  it('shows again an image line a removed fence no longer holds', () => {
    const fenced = 'Top\n```\n![one](a.png)\n```\nEnd';
    let state = stateOf(fenced, 0);
    expect(widgets(state)).toHaveLength(0);
    state = state.update({ changes: { from: 4, to: 8 } }).state;
    ensureSyntaxTree(state, state.doc.length, 1000);
    state = state.update({}).state;
    expect(widgets(state).map((widget) => widget.spec.url)).toEqual(['a.png']);
  });

  it('keeps the same picture objects when typing above only moves them', () => {
    const state = stateOf(doc, doc.length);
    const next = state.update({ changes: { from: 0, insert: 'More ' } }).state;
    expect(widgets(next)).toEqual(widgets(state));
    expect(widgets(next)[0]).toBe(widgets(state)[0]);
  });
});

describe('inserting image lines', () => {
  it.each([
    ['on a blank line, in its place', 'a\n\nb', 2, 'a\n![](x.png)\n![](y.png)\n\nb'],
    ['after a line with text', 'a\nb', 0, 'a\n![](x.png)\n![](y.png)\n\nb'],
  ])('%s', (_name, doc, caret, expected) => {
    const state = EditorState.create({ doc, selection: EditorSelection.cursor(caret) });
    const next = state.update(insertImageLines(state, ['![](x.png)', '![](y.png)'])).state;
    expect(next.doc.toString()).toBe(expected);
  });
});
