import { describe, expect, it } from 'vitest';
import {
  combineFrontmatter,
  extractFrontmatter,
  frontmatterForCopy,
  frontmatterHasEntries,
  frontmatterWithTitle,
  isValidCustomPropertyKey,
  mergeFrontmatter,
  parseFrontmatterEntries,
  yamlTitleScalar,
} from './frontmatter';

describe('extractFrontmatter and combineFrontmatter', () => {
  it('splits the block and the body, and puts them back together', () => {
    const text = '---\ntitle: A\nid: doc_1\n---\n\n# Body\n';
    const split = extractFrontmatter(text);
    expect(split).toEqual({ frontmatter: '---\ntitle: A\nid: doc_1\n---\n', body: '# Body\n' });
    expect(combineFrontmatter(split.frontmatter, split.body)).toBe(text);
  });

  it.each([
    ['no fence', '# Title\n---\n'],
    ['an unclosed fence', '---\ntitle: A\n'],
    ['a longer first fence', '----\na: 1\n---\n'],
  ])('finds none with %s', (_case, text) => {
    expect(extractFrontmatter(text)).toEqual({ frontmatter: null, body: text });
  });

  it('handles a block at the very end and an empty body', () => {
    expect(extractFrontmatter('---\na: 1\n---')).toEqual({ frontmatter: '---\na: 1\n---\n', body: '' });
    expect(combineFrontmatter(null, 'body')).toBe('body');
  });
});

describe('entries', () => {
  it('groups continuation lines with their key and keeps unkeyed lines apart', () => {
    const block = '---\n# lead comment\ntitle: A\ntags:\n  - x\n- y\n\n"quoted key": 1\n\'it\'\'s\': 2\nnot a key line\n---\n';
    const entries = parseFrontmatterEntries(block);
    expect(entries.map((entry) => entry.key)).toEqual(['title', 'tags', 'quoted key', "it's", null]);
    expect(entries[1]?.lines).toEqual(['tags:', '  - x', '- y', '']);
  });

  it('frontmatterHasEntries needs a keyed entry', () => {
    expect(frontmatterHasEntries('---\njust text\n---\n')).toBe(false);
    expect(frontmatterHasEntries('---\na: 1\n---\n')).toBe(true);
    expect(frontmatterHasEntries(null)).toBe(false);
  });
});

describe('titles', () => {
  it.each([
    ['Plan B', 'Plan B'],
    ['Yes', '"Yes"'],
    ['12 Angry Men', '"12 Angry Men"'],
    ['', '""'],
    ['a: b', '"a: b"'],
    ['null', '"null"'],
    ['OFF', '"OFF"'],
    ['trailing ', '"trailing "'],
    ['-dash', '"-dash"'],
    ['back\\slash', '"back\\\\slash"'],
    ['Übersicht', 'Übersicht'],
  ])('yamlTitleScalar(%j) = %s', (title, scalar) => {
    expect(yamlTitleScalar(title)).toBe(scalar);
  });

  it('replaces the title entry in place, with its continuation lines', () => {
    const block = '---\nid: doc_1\ntitle: >\n  Old\n  title\ntags: [a]\n---\n';
    expect(frontmatterWithTitle(block, 'New')).toBe('---\nid: doc_1\ntitle: New\ntags: [a]\n---\n');
  });

  it('puts a missing title first, and builds a block when there is none', () => {
    expect(frontmatterWithTitle('---\nid: doc_1\n---\n', 'T')).toBe('---\ntitle: T\nid: doc_1\n---\n');
    expect(frontmatterWithTitle(null, 'T')).toBe('---\ntitle: T\n---\n');
  });

  it('a copy loses its id', () => {
    expect(frontmatterForCopy('---\ntitle: A\nid: doc_1\nx: 1\n---\n', 'A copy')).toBe('---\ntitle: A copy\nx: 1\n---\n');
  });
});

describe('mergeFrontmatter', () => {
  it('adds only new custom keys before the closing fence', () => {
    const target = '---\ntitle: A\nparty: X\n---\n';
    const pasted = '---\nid: doc_2\ntitle: B\nparty: Y\ncounsel:\n  - Z\n---\n';
    expect(mergeFrontmatter(target, pasted)).toBe('---\ntitle: A\nparty: X\ncounsel:\n  - Z\n---\n');
  });

  it('leaves the target alone when nothing is new, and makes a block when it had none', () => {
    expect(mergeFrontmatter('---\na: 1\n---\n', '---\na: 2\nid: x\n---\n')).toBe('---\na: 1\n---\n');
    expect(mergeFrontmatter(null, '---\nb: 2\n---\n')).toBe('---\nb: 2\n---\n');
    expect(mergeFrontmatter(null, null)).toBeNull();
  });

  it.each([
    ['party_name', true],
    ['_x-1', true],
    ['1st', false],
    ['with space', false],
    ['a'.repeat(64), true],
    ['a'.repeat(65), false],
  ])('custom key %j valid: %s', (key, valid) => {
    expect(isValidCustomPropertyKey(key)).toBe(valid);
  });
});
