import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { assignAnchors, headingSlug, headingTitle } from './headingAnchors';
import { headingsField, headingsFromTree, sectionsOf } from './headings';
import { markdownLanguage } from './extensions';
import { contentWidthCss, editorAppearance, THEME_DEFAULTS } from './settings/editorSettings';
import { appendedText, blockInsertion, readingProgress, zoomOffsetAfter, zoomPercent } from './viewMath';
import { resolveScrollTarget } from './scrollTargetResolve';
import { scrollTarget } from '../stores/scrollTargets';
import { userSelection } from '../stores/userContextStore';

describe('heading anchors', () => {
  it('cleans titles and makes slugs', () => {
    expect(headingTitle('## **Scope** of `work` ##  ')).toBe('Scope of work');
    expect(headingSlug('Scope of  Work!')).toBe('scope-of--work');
    expect(headingSlug(headingTitle('# **__**'))).toBe('section');
    expect(headingSlug('Café Ünïcode')).toBe('café-ünïcode');
  });

  it('numbers repeated slugs, passing over anchors already taken', () => {
    expect(assignAnchors(['Intro', 'Intro', 'Intro-1', 'Intro'])).toEqual(['intro', 'intro-1', 'intro-1-1', 'intro-2']);
  });

  it('lists headings in order, with sections ending at the next heading of the same or higher level', () => {
    const doc = '# A\ntext\n## B\n```\n# not\n```\n# A';
    const state = EditorState.create({ doc, extensions: [markdownLanguage(), headingsField] });
    const headings = headingsFromTree(state, ensureSyntaxTree(state, doc.length, 1000)!);
    expect(headings.map((heading) => [heading.level, heading.anchor])).toEqual([
      [1, 'a'],
      [2, 'b'],
      [1, 'a-1'],
    ]);
    expect(sectionsOf(headings, doc.length).map((section) => section.end)).toEqual([headings[2]!.from, headings[2]!.from, doc.length]);
  });

  it('finds headings inside quotes and list items but not in paragraphs or tables', () => {
    const doc = '> # Quoted\n\n- item\n\n  ## In a list\n\n| a |\n|---|\n| # no |\n\ntext # no\n### Last';
    const state = EditorState.create({ doc, extensions: [markdownLanguage(), headingsField] });
    const headings = headingsFromTree(state, ensureSyntaxTree(state, doc.length, 1000)!);
    expect(headings.map((heading) => [heading.level, doc.slice(heading.from, heading.to)])).toEqual([
      [1, '> # Quoted'],
      [2, '  ## In a list'],
      [3, '### Last'],
    ]);
  });

  it('moves the known headings with an edit before the next walk', () => {
    const doc = '# One\ntext\n## Two';
    const state = EditorState.create({ doc, extensions: [markdownLanguage(), headingsField] });
    const edited = state.update({ changes: { from: 0, insert: 'intro\n\n' } }).state;
    expect(edited.field(headingsField).map((heading) => edited.doc.sliceString(heading.from, heading.to))).toEqual(['# One', '## Two']);
  });

  it('ends each section at the next heading of the same or a higher level', () => {
    const at = (from: number, level: number) => ({ from, to: from, level, anchor: `h${from}`, title: '', sectionName: '' });
    const headings = [at(0, 2), at(10, 3), at(20, 4), at(30, 3), at(40, 1), at(50, 2)];
    expect(sectionsOf(headings, 99).map((section) => section.end)).toEqual([40, 30, 30, 40, 99, 99]);
  });
});

describe('editor settings', () => {
  const families = { prose_font_family: 'Lexend, sans-serif', code_font_family: 'Fira Code, monospace' };

  it('maps content widths, with an unknown value as the default', () => {
    expect(contentWidthCss('full')).toBe('none');
    expect(contentWidthCss('narrow')).toBe('31em');
    expect(contentWidthCss('huge')).toBe('37em');
    expect(contentWidthCss(undefined)).toBe('37em');
  });

  it('keeps the default families when the settings lack them, even with a font size', () => {
    const look = editorAppearance({ font_size: 20 }, '/w/a.md', 0);
    expect(look.theme.fontFamily).toBe(THEME_DEFAULTS.fontFamily);
    expect(look.theme.fontSize).toBe(THEME_DEFAULTS.fontSize);
    expect(look.theme.layout).toBe('document');
  });

  it('uses the prose family for prose, the code family and ligatures for code, and wraps prose always', () => {
    const prose = editorAppearance({ ...families, font_code_ligatures: true, font_size: 18 }, 'virtual://1-1', 0);
    expect(prose.theme).toMatchObject({ fontFamily: 'Lexend, sans-serif', ligatures: false, layout: 'document', fontSize: 18 });
    expect(prose.lineWrapping).toBe(true);
    const code = editorAppearance({ ...families, font_code_ligatures: true }, '/w/main.py', 4);
    expect(code.theme).toMatchObject({ fontFamily: 'Fira Code, monospace', ligatures: true, layout: 'code', fontSize: 19 });
    expect(code.lineWrapping).toBe(false);
    expect(code.cssVariables['--editor-code-font']).toBe('Fira Code, monospace');
    expect(editorAppearance({ code_word_wrap: true }, '/w/a.json', 0).lineWrapping).toBe(true);
    expect(editorAppearance({}, '/w/notes.rtf', 0).theme.layout).toBe('document');
    expect(editorAppearance({}, '/w/Makefile', 0).theme.layout).toBe('document');
  });
});

describe('zoom, reading progress and appended text', () => {
  it('zooms in steps of two between 10 and 32 and reports the percentage', () => {
    let offset = 0;
    const sizes: number[] = [];
    for (let press = 0; press < 9; press += 1) {
      offset = zoomOffsetAfter('+', 15, offset)!;
      sizes.push(15 + offset);
    }
    expect(sizes.slice(-2)).toEqual([31, 32]);
    expect(zoomPercent(15, offset)).toBe(213);
    offset = 0;
    const down = [1, 2, 3].map(() => 15 + (offset = zoomOffsetAfter('-', 15, offset)!));
    expect(down).toEqual([13, 11, 10]);
    expect(zoomOffsetAfter('0', 15, offset)).toBe(0);
    expect(zoomOffsetAfter('x', 15, offset)).toBeNull();
  });

  it('reports no progress for a document shorter than four screens', () => {
    expect(readingProgress(0, 500, 1999)).toBeNull();
    expect(readingProgress(0, 500, 2000)).toBe(25);
    expect(readingProgress(1500, 500, 2000)).toBe(100);
  });

  it('appends after a blank line, one more line break, or a line break first', () => {
    expect(appendedText('text', 'more')).toBe('\n\nmore');
    expect(appendedText('text\n', 'more')).toBe('\nmore');
    expect(appendedText('', 'more')).toBe('\nmore');
  });

  it('inserts blocks with blank lines unless the neighbours are blank already', () => {
    expect(blockInsertion('one two', 3, 'X').insert).toBe('\n\nX\n\n');
    expect(blockInsertion('a\n\n\n\nb', 3, 'X').insert).toBe('X');
    expect(blockInsertion('a\n\nb', 2, 'X').insert).toBe('\nX\n');
  });

  it('cuts a long selection to 2000 characters', () => {
    const selection = userSelection('x'.repeat(2500), 0, 2500);
    expect(selection.text).toHaveLength(2003);
    expect(selection.truncated).toBe(true);
  });
});

describe('scroll targets', () => {
  const doc = '# Intro\ntext here\n## Scope of Work\nend';
  const state = EditorState.create({ doc, extensions: [markdownLanguage(), headingsField] });

  it('finds sections by anchor, then by title ignoring case', () => {
    expect(resolveScrollTarget(state, scrollTarget({ kind: 'section', section: 'scope-of-work' }))).toEqual({ found: { from: 18, to: 34 } });
    expect(resolveScrollTarget(state, scrollTarget({ kind: 'section', section: '## scope OF work' }))).toEqual({ found: { from: 18, to: 34 } });
    expect(resolveScrollTarget(state, scrollTarget({ kind: 'section', section: 'missing' }))).toBeNull();
  });

  it('clamps lines and positions and finds text', () => {
    expect(resolveScrollTarget(state, scrollTarget({ kind: 'line', line: 99 }))).toEqual({ found: { from: 35, to: 38 } });
    expect(resolveScrollTarget(state, scrollTarget({ kind: 'pos', pos: 500 }))).toEqual({ found: { from: doc.length, to: doc.length } });
    expect(resolveScrollTarget(state, scrollTarget({ kind: 'text', text: '  here ' }))).toEqual({ found: { from: 13, to: 17 } });
  });
});
