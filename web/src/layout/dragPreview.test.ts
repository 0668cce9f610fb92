import { describe, expect, it } from 'vitest';
import { dragPreview, looksLikeFolder } from './dragPreview';

describe('drag preview', () => {
  it.each([
    ['/a/notes', true],
    ['/a/.config', true],
    ['/a/notes.md', false],
    ['/a/folder/', true],
  ])('%s looks like a folder: %s', (path, folder) => {
    expect(looksLikeFolder(path)).toBe(folder);
  });

  it.each([
    [{ paths: ['/a/x', '/a/y'], zone: { kind: 'none' as const }, roots: [] }, { icon: 'folder', name: '2 items', action: '+ add to workspace' }],
    [{ paths: ['/a/x', '/a/y.md'], zone: { kind: 'explorer' as const, targetFolder: null }, roots: [] }, { icon: 'folder', name: '2 items', action: '+ add & import' }],
    [{ paths: ['/a/y.md'], zone: { kind: 'explorer' as const, targetFolder: '/w/sub' }, roots: ['/w'] }, { icon: 'paperclip', name: 'y.md', action: '→ sub' }],
    [{ paths: ['/a/y.md'], zone: { kind: 'explorer' as const, targetFolder: null }, roots: null }, { icon: 'paperclip', name: 'y.md', action: '→ workspace' }],
    [{ paths: ['/a/y.md'], zone: { kind: 'explorer' as const, targetFolder: null }, roots: [] }, { icon: 'paperclip', name: 'y.md', action: 'add a workspace folder first' }],
    [{ paths: ['/a/y.md'], zone: { kind: 'explorer' as const, targetFolder: null }, roots: ['/w'] }, { icon: 'paperclip', name: 'y.md', action: '→ w' }],
    [{ paths: ['/a/y.md'], zone: { kind: 'explorer' as const, targetFolder: null }, roots: ['/w', '/v'] }, { icon: 'paperclip', name: 'y.md', action: 'drop onto a folder' }],
    [{ paths: ['/a/y.png', '/a/d'], zone: { kind: 'editor' as const }, roots: [] }, { icon: 'paperclip', name: '2 items', action: '+ add & open' }],
    [{ paths: ['/a/y.png'], zone: { kind: 'editor' as const }, roots: [] }, { icon: 'paperclip', name: 'y.png', action: '→ open' }],
    [{ paths: ['/a/y.png'], zone: { kind: 'none' as const }, roots: [] }, { icon: 'paperclip', name: 'y.png', action: null }],
  ])('%j', (input, preview) => {
    expect(dragPreview(input)).toEqual(preview);
  });
});
