import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildBindings, commandForKeyPress } from './bindings';
import { effectiveBinding } from '../stores/commandRegistry';
import { acceleratorMap, ChangeSender, ostrelMenuItems } from './menuSync';
import { createKeybindingsStore, KEYBINDINGS_STORAGE_KEY } from '../stores/keybindingsStore';
import type { KeyPress } from './shortcut';

const ctrl = (key: string, code: string, shiftKey = false): KeyPress => ({
  key, code, ctrlKey: true, metaKey: false, shiftKey, altKey: false,
});
const all = () => true;

afterEach(() => vi.restoreAllMocks());

describe('commandForKeyPress', () => {
  it('Ctrl+B toggles the sidebar outside the editor only', () => {
    const bindings = buildBindings({});
    expect(commandForKeyPress(ctrl('b', 'KeyB'), bindings, all, false)).toBe('view.toggleSidebar');
    expect(commandForKeyPress(ctrl('b', 'KeyB'), bindings, all, true)).toBeNull();
  });

  it('an unbound command does nothing, and a rebound one fires on its new keys', () => {
    const bindings = buildBindings({ 'file.save': null, 'file.open': 'Cmd+Shift+/' });
    expect(commandForKeyPress(ctrl('s', 'KeyS'), bindings, all, false)).toBeNull();
    expect(commandForKeyPress(ctrl('?', 'Slash', true), bindings, all, false)).toBe('file.open');
  });

  it('a registry binding wins over an Ostrel shortcut on the same keys', () => {
    const bindings = buildBindings({}, { summarise: 'Cmd+K', redact: 'Cmd+Alt+R' });
    expect(commandForKeyPress(ctrl('k', 'KeyK'), bindings, all, false)).toBe('view.focusOmnibox');
    const redact: KeyPress = { ...ctrl('r', 'KeyR'), altKey: true };
    expect(commandForKeyPress(redact, bindings, all, true)).toBe('ostrel:redact');
  });

  it('bindings without a handler are passed over', () => {
    const bindings = buildBindings({}, { x: 'Cmd+S' });
    expect(commandForKeyPress(ctrl('s', 'KeyS'), bindings, (id) => id !== 'file.save', false)).toBe('ostrel:x');
  });

  it('an Ostrel shortcut of Shift alone is logged and left out', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const bindings = buildBindings({}, { bad: 'Shift+' });
    expect(bindings.some((binding) => binding.commandId === 'ostrel:bad')).toBe(false);
    expect(warn).toHaveBeenCalledWith('[shortcut-parser] Invalid shortcut "Shift+": no key found');
    expect(warn).toHaveBeenCalledWith('[ostrelsBindings] Invalid shortcut "Shift+" for ostrel "bad"');
  });
});

describe('keybindingsStore', () => {
  function memoryStorage(initial: Record<string, string> = {}) {
    const map = new Map(Object.entries(initial));
    return { getItem: (key: string) => map.get(key) ?? null, setItem: (key: string, value: string) => void map.set(key, value), map };
  }

  it('persists overrides in the stored form and reads them back', () => {
    const storage = memoryStorage();
    const store = createKeybindingsStore(storage);
    store.getState().setBinding('file.open', 'Cmd+Shift+O');
    store.getState().unbind('file.save');
    expect(JSON.parse(storage.map.get(KEYBINDINGS_STORAGE_KEY)!)).toEqual({
      state: { overrides: { 'file.open': 'Cmd+Shift+O', 'file.save': null } },
      version: 0,
    });
    const again = createKeybindingsStore(storage);
    expect(effectiveBinding('file.save', again.getState().overrides)).toBeNull();
    again.getState().resetBinding('file.save');
    expect(effectiveBinding('file.save', again.getState().overrides)).toBe('Cmd+S');
  });

  it.each([['not json'], ['{"state":{"overrides":[1]},"version":0}'], ['{"state":{"overrides":{}},"version":3}']])(
    'an unreadable value %j leaves the defaults',
    (raw) => {
      const store = createKeybindingsStore(memoryStorage({ [KEYBINDINGS_STORAGE_KEY]: raw }));
      expect(store.getState().overrides).toEqual({});
    },
  );

  it('drops values of the wrong type but keeps the rest', () => {
    const raw = JSON.stringify({ state: { overrides: { a: 'Cmd+1', b: 5, c: null } }, version: 0 });
    const store = createKeybindingsStore(memoryStorage({ [KEYBINDINGS_STORAGE_KEY]: raw }));
    expect(store.getState().overrides).toEqual({ a: 'Cmd+1', c: null });
  });
});

describe('native menu synchronisation', () => {
  it('sends accelerators only on a change, nothing before the first override, and retries after a failure', async () => {
    const sent: unknown[] = [];
    let fail = false;
    const sender = new ChangeSender<Record<string, string | null>>(async (value) => {
      sent.push(value);
      if (fail) throw new Error('down');
    }, '[useMenuAccelerators] native menu rebuild failed');
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);

    await sender.offer(acceleratorMap({}), true);
    expect(sent).toHaveLength(0);
    await sender.offer(acceleratorMap({ 'file.save': null }), false);
    await sender.offer(acceleratorMap({ 'file.save': null }), false);
    expect(sent).toHaveLength(1);
    expect((sent[0] as Record<string, string | null>)['file.save']).toBeNull();
    fail = true;
    await sender.offer(acceleratorMap({}), true);
    fail = false;
    await sender.offer(acceleratorMap({}), true);
    expect(sent).toHaveLength(3);
    expect((sent[2] as Record<string, string | null>)['file.save']).toBe('Cmd+S');
  });

  it('lists Ostrels as menu entries in catalogue order', () => {
    expect(ostrelMenuItems([{ id: 'b', name: 'Beta' }, { id: 'a', name: 'Alpha' }])).toEqual([
      { id: 'ostrel:b', label: 'Beta' },
      { id: 'ostrel:a', label: 'Alpha' },
    ]);
  });
});
