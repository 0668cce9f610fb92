import { describe, expect, it } from 'vitest';
import { classifyLink } from './linkClassification';

describe('classifyLink', () => {
  it.each([
    ['https://example.org', { kind: 'external', href: 'https://example.org' }],
    ['HTTPS://EXAMPLE.ORG', { kind: 'external', href: 'HTTPS://EXAMPLE.ORG' }],
    ['mailto:a@b.c', { kind: 'external', href: 'mailto:a@b.c' }],
    ['#Intro%20Part', { kind: 'anchor', section: 'Intro Part' }],
    ['#', { kind: 'unsupported' }],
    ['../notes/a.md#Intro', { kind: 'doc', path: '../notes/a.md', section: 'Intro' }],
    ['a.md', { kind: 'doc', path: 'a.md', section: null }],
    ['#only', { kind: 'anchor', section: 'only' }],
    ['ftp://x', { kind: 'unsupported' }],
    ['/etc/passwd', { kind: 'unsupported' }],
    ['~/x.md', { kind: 'unsupported' }],
    ['//host/x', { kind: 'unsupported' }],
    ['   ', { kind: 'unsupported' }],
  ])('%s', (text, expected) => expect(classifyLink(text)).toEqual(expected));
});
