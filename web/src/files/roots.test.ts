import { describe, expect, it } from 'vitest';
import { findOwningRoot, isPathUnderRoot, pathRelativeToRoot } from './roots';
import { linkTargetCandidates, normalizeAbsolutePath } from './linkTargets';

describe('root membership', () => {
  it.each([
    ['/w/a', '/w/a', true],
    ['/w/a/b.md', '/w/a/', true],
    ['/w/ab/c.md', '/w/a', false],
    ['/W/a/b.md', '/w/a', false],
    ['/anything', '/', true],
  ])('%s under %s: %s', (path, root, under) => {
    expect(isPathUnderRoot(path, root)).toBe(under);
  });

  it('the owning root is the longest one', () => {
    expect(findOwningRoot('/w/a/b/c.md', ['/w', '/w/a/b', '/w/a'])).toBe('/w/a/b');
    expect(findOwningRoot('/elsewhere/c.md', ['/w'])).toBeNull();
    expect(pathRelativeToRoot('/w/a/b.md', '/w')).toBe('a/b.md');
    expect(pathRelativeToRoot('/w/a/b.md', '/')).toBe('w/a/b.md');
  });
});

describe('link targets', () => {
  const roots = ['/w'];

  it.each([
    ['../other.md', '/w/doc.md', []],
    ['../other.md', '/w/sub/doc.md', ['/w/other.md']],
    ['notes/a.md', '/w/sub/doc.md', ['/w/sub/notes/a.md', '/w/notes/a.md']],
    ['a.md', '/w/doc.md', ['/w/a.md']],
    ['my%20file.md', '/w/doc.md', ['/w/my file.md']],
    ['%2Fetc%2Fpasswd', '/w/doc.md', []],
    ['100%.md', '/w/doc.md', ['/w/100%.md']],
    ['https://x.org', '/w/doc.md', []],
    ['mailto:a@b', '/w/doc.md', []],
    ['/abs.md', '/w/doc.md', []],
    ['~/x.md', '/w/doc.md', []],
    ['//host/x', '/w/doc.md', []],
    ['  ', '/w/doc.md', []],
    ['a.md', '/elsewhere/doc.md', []],
  ])('%j from %s', (link, document, candidates) => {
    expect(linkTargetCandidates(link, document, roots)).toEqual(candidates);
  });

  it('normalises dot segments and refuses to climb above the top', () => {
    expect(normalizeAbsolutePath('/a/./b//../c')).toBe('/a/c');
    expect(normalizeAbsolutePath('/a/../..')).toBeNull();
  });
});
