import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatShortcut, parseShortcut, shortcutMatches, type KeyPress } from './shortcut';

const press = (key: string, code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key, code, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods,
});

afterEach(() => vi.restoreAllMocks());

describe('parseShortcut', () => {
  it.each([
    ['Cmd+Shift+S', { primary: true, shift: true, alt: false, key: 's' }],
    [' ctrl + ALT + k ', { primary: true, shift: false, alt: true, key: 'k' }],
    ['Option+Meta+x', { primary: true, shift: false, alt: true, key: 'x' }],
    ['Cmd+A+B', { primary: true, shift: false, alt: false, key: 'b' }],
    ['Cmd+,', { primary: true, shift: false, alt: false, key: ',' }],
    ['Cmd++', { primary: true, shift: false, alt: false, key: '+' }],
    ['F5', { primary: false, shift: false, alt: false, key: 'f5' }],
  ])('%j', (text, shortcut) => {
    expect(parseShortcut(text)).toEqual(shortcut);
  });

  it('a text without a key is invalid and says so', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(parseShortcut('Shift+')).toBeNull();
    expect(warn).toHaveBeenCalledWith('[shortcut-parser] Invalid shortcut "Shift+": no key found');
  });
});

describe('formatShortcut', () => {
  it.each([
    ['Cmd+Shift+S', false, 'Ctrl+Shift+S'],
    ['Cmd+Shift+S', true, '⌘⇧S'],
    ['alt+shift+cmd+k', false, 'Ctrl+Shift+Alt+K'],
    ['alt+shift+cmd+k', true, '⌘⌥⇧K'],
    ['Cmd+,', false, 'Ctrl+,'],
  ])('%s on mac=%s shows %s', (text, mac, shown) => {
    expect(formatShortcut(text, mac)).toBe(shown);
  });

  it('shows an unparsable text unchanged', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(formatShortcut('Ctrl+', false)).toBe('Ctrl+');
  });
});

describe('shortcutMatches', () => {
  const save = parseShortcut('Cmd+S')!;
  const docs = parseShortcut('Cmd+Shift+/')!;
  const question = parseShortcut('Cmd+Shift+?')!;

  it('the primary modifier is Ctrl or Meta', () => {
    expect(shortcutMatches(save, press('s', 'KeyS', { ctrlKey: true }))).toBe(true);
    expect(shortcutMatches(save, press('s', 'KeyS', { metaKey: true }))).toBe(true);
    expect(shortcutMatches(save, press('s', 'KeyS'))).toBe(false);
  });

  it('Shift and Alt must be exactly as bound', () => {
    expect(shortcutMatches(parseShortcut('Cmd+O')!, press('O', 'KeyO', { ctrlKey: true, shiftKey: true }))).toBe(false);
    expect(shortcutMatches(save, press('s', 'KeyS', { ctrlKey: true, altKey: true }))).toBe(false);
  });

  it('punctuation matches by physical key whatever the layout types', () => {
    expect(shortcutMatches(docs, press('?', 'Slash', { ctrlKey: true, shiftKey: true }))).toBe(true);
    expect(shortcutMatches(docs, press('_', 'Minus', { ctrlKey: true, shiftKey: true }))).toBe(false);
    expect(shortcutMatches(docs, press('ß', 'Slash', { ctrlKey: true, shiftKey: true }))).toBe(true);
    expect(shortcutMatches(question, press('/', 'Slash', { ctrlKey: true, shiftKey: true }))).toBe(true);
  });

  it('a binding without the primary modifier fires with or without Ctrl', () => {
    const f5 = parseShortcut('F5')!;
    expect(shortcutMatches(f5, press('F5', 'F5'))).toBe(true);
    expect(shortcutMatches(f5, press('F5', 'F5', { ctrlKey: true }))).toBe(true);
  });
});
