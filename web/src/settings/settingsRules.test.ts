import { describe, expect, it } from 'vitest';
import { AI_SETTINGS_DEFAULTS, readAiSettings, type StoredAiSettings } from '../stores/aiSettingsRules';
import { ALREADY_IN_USE, captureKey, INVALID_FORMAT, NEEDS_MODIFIER, validateShortcut } from './keyboard/shortcutCapture';

const NOTHING_STORED: StoredAiSettings = {
  activeProvider: null,
  llmMode: null,
  localChatModel: null,
  localContextWindowMode: null,
  localContextWindowValue: null,
  localIdleUnloadMinutes: null,
  localGpuAcceleration: null,
  proseFont: null,
  checkForUpdates: null,
  indexingEnabled: null,
};

describe('the reading rules of the AI settings', () => {
  it('reads nothing stored as the defaults', () => {
    expect(readAiSettings(NOTHING_STORED)).toEqual(AI_SETTINGS_DEFAULTS);
  });

  it.each<[Partial<StoredAiSettings>, Partial<typeof AI_SETTINGS_DEFAULTS>]>([
    [{ activeProvider: 'Cloud', llmMode: 'cloud' }, { activeProvider: 'Cloud', llmMode: 'cloud' }],
    [{ activeProvider: 'cloud', llmMode: 'Cloud' }, { activeProvider: 'Local', llmMode: 'local' }],
    [{ llmMode: 'hybrid' }, { llmMode: 'local' }],
    [{ localChatModel: '' }, { localChatModel: null }],
    [{ localChatModel: 'qwen3-4b' }, { localChatModel: 'qwen3-4b' }],
    [{ localContextWindowMode: 'manual', localContextWindowValue: '16384' }, { localContextWindowMode: 'manual', localContextWindowValue: 16384 }],
    [{ localContextWindowMode: 'auto', localContextWindowValue: '16384' }, { localContextWindowValue: 0 }],
    [{ localContextWindowMode: 'manual', localContextWindowValue: '-5' }, { localContextWindowMode: 'manual', localContextWindowValue: 0 }],
    [{ localContextWindowMode: 'manual', localContextWindowValue: '12.5' }, { localContextWindowMode: 'manual', localContextWindowValue: 0 }],
    [{ localContextWindowMode: 'fixed' }, { localContextWindowMode: 'auto' }],
    [{ localIdleUnloadMinutes: '45' }, { localIdleUnloadMinutes: 30 }],
    [{ localIdleUnloadMinutes: ' ' }, { localIdleUnloadMinutes: 30 }],
    [{ localIdleUnloadMinutes: '0' }, { localIdleUnloadMinutes: 0 }],
    [{ localIdleUnloadMinutes: '60' }, { localIdleUnloadMinutes: 60 }],
    [{ localGpuAcceleration: ' AUTO ' }, { localGpuAcceleration: true }],
    [{ localGpuAcceleration: 'cpu' }, { localGpuAcceleration: false }],
    [{ proseFont: 'lexend' }, { proseFont: 'lexend' }],
    [{ proseFont: 'comic-sans' }, { proseFont: 'liberation-sans' }],
    [{ checkForUpdates: 'false' }, { checkForUpdates: false }],
    [{ checkForUpdates: 'no' }, { checkForUpdates: true }],
    [{ indexingEnabled: true }, { indexingEnabled: true }],
    [{ indexingEnabled: 'true' }, { indexingEnabled: false }],
  ])('%j reads as %j', (stored, expected) => {
    expect(readAiSettings({ ...NOTHING_STORED, ...stored })).toEqual({ ...AI_SETTINGS_DEFAULTS, ...expected });
  });
});

describe('capturing a shortcut', () => {
  const press = (key: string, modifiers: Partial<Record<'metaKey' | 'ctrlKey' | 'shiftKey' | 'altKey', boolean>> = {}) => ({
    key,
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    ...modifiers,
  });

  it.each([
    [press('Shift', { shiftKey: true }), { kind: 'ignore' }],
    [press('Control', { ctrlKey: true }), { kind: 'ignore' }],
    [press('Escape'), { kind: 'cancel' }],
    [press('Backspace'), { kind: 'clear' }],
    [press('Delete'), { kind: 'clear' }],
    [press('k', { ctrlKey: true, shiftKey: true, altKey: true }), { kind: 'shortcut', text: 'Cmd+Shift+Alt+K' }],
    [press('j', { metaKey: true }), { kind: 'shortcut', text: 'Cmd+J' }],
    [press('F5'), { kind: 'shortcut', text: 'F5' }],
    [press('ArrowUp', { altKey: true }), { kind: 'shortcut', text: 'Alt+ArrowUp' }],
  ])('%j', (key, outcome) => {
    expect(captureKey(key)).toEqual(outcome);
  });
});

describe('validating a shortcut', () => {
  const context = { overrides: {}, ostrelShortcuts: { summarise: 'Cmd+Alt+S' }, mac: false };
  const forCommand = { commandId: 'view.toggleSidebar' };

  it.each([
    ['Cmd+S', forCommand, ALREADY_IN_USE], // a reserved system shortcut and the default of Save
    ['Cmd+N', forCommand, ALREADY_IN_USE], // another command's default
    ['Cmd+B', forCommand, null], // its own default
    ['Cmd+Alt+S', forCommand, ALREADY_IN_USE], // an Ostrel's shortcut
    ['Cmd+Alt+S', { ostrelId: 'summarise' }, null], // the Ostrel's own one
    ['Ctrl+Escape', forCommand, ALREADY_IN_USE], // reserved off macOS
    ['Alt+F4', forCommand, ALREADY_IN_USE],
    ['K', forCommand, NEEDS_MODIFIER],
    ['Shift+Alt+K', forCommand, NEEDS_MODIFIER],
    ['F5', forCommand, null],
    ['F13', forCommand, NEEDS_MODIFIER],
    ['Cmd+', forCommand, INVALID_FORMAT],
    ['Cmd+Shift+Alt+J', forCommand, null],
  ])('%s for %j', (text, owner, expected) => {
    expect(validateShortcut(text, owner, context)).toBe(expected);
  });

  it('keeps the off-macOS reservations off a Mac, and counts an unbound default as free', () => {
    expect(validateShortcut('Ctrl+Escape', forCommand, { ...context, mac: true })).toBeNull();
    expect(validateShortcut('Cmd+N', forCommand, { ...context, overrides: { 'file.new': null } })).toBeNull();
  });
});
