import { describe, expect, it } from 'vitest';
import { CHAT_LIMITS, clampPanelWidth, computePanelLayout, EXPLORER_LIMITS } from '../stores/panelWidths';
import { createLayoutStore, LAYOUT_STORAGE_KEY } from '../stores/layoutStore';

const base = { storedExplorerWidth: 260, storedChatWidth: 320, sidebarPinned: true, chatShown: true };

describe('computePanelLayout', () => {
  it.each([
    [1000, { explorerWidth: 260, chatWidth: 320 }],
    [900, { explorerWidth: 220, chatWidth: 280 }],
    [1600, { explorerWidth: 260, chatWidth: 320 }],
    [600, { explorerWidth: 180, chatWidth: 280 }],
  ])('a window %i wide shows %j', (windowWidth, widths) => {
    expect(computePanelLayout({ ...base, windowWidth })).toMatchObject(widths);
  });

  it('a hidden panel leaves its room to the other', () => {
    expect(computePanelLayout({ ...base, windowWidth: 900, chatShown: false })).toMatchObject({ explorerWidth: 260 });
    expect(computePanelLayout({ ...base, windowWidth: 900, sidebarPinned: false })).toMatchObject({ chatWidth: 320 });
  });

  it('the drag maxima keep the centre free', () => {
    expect(computePanelLayout({ ...base, windowWidth: 2000 })).toMatchObject({ explorerMax: 420, chatMax: 560 });
    expect(computePanelLayout({ ...base, windowWidth: 1100 })).toMatchObject({ explorerMax: 380, chatMax: 440 });
  });

  it.each([
    [100, EXPLORER_LIMITS, 180],
    [999, EXPLORER_LIMITS, 420],
    [300.6, EXPLORER_LIMITS, 301],
    ['wide', CHAT_LIMITS, 320],
    [Number.NaN, CHAT_LIMITS, 320],
  ])('clamp %j', (width, limits, expected) => {
    expect(clampPanelWidth(width, limits)).toBe(expected);
  });
});

describe('layoutStore', () => {
  function memoryStorage(initial: Record<string, string> = {}) {
    const map = new Map(Object.entries(initial));
    return { getItem: (key: string) => map.get(key) ?? null, setItem: (key: string, value: string) => void map.set(key, value), map };
  }

  it('stores clamped widths and pins, and reads them back', () => {
    const storage = memoryStorage();
    const store = createLayoutStore(storage);
    store.getState().setExplorerWidth(999);
    store.getState().toggleRightPanel();
    expect(JSON.parse(storage.map.get(LAYOUT_STORAGE_KEY)!)).toEqual({
      state: { explorerWidth: 420, chatPanelWidth: 320, sidebarPinned: true, rightPanelPinned: false },
      version: 0,
    });
    const again = createLayoutStore(storage).getState();
    expect([again.explorerWidth, again.rightPanelPinned]).toEqual([420, false]);
    again.resetExplorerWidth();
  });

  it('clamps stored values and ignores fields of the wrong type', () => {
    const raw = JSON.stringify({ state: { explorerWidth: 10, chatPanelWidth: '400', sidebarPinned: 'no' }, version: 0 });
    const state = createLayoutStore(memoryStorage({ [LAYOUT_STORAGE_KEY]: raw })).getState();
    expect([state.explorerWidth, state.chatPanelWidth, state.sidebarPinned]).toEqual([180, 320, true]);
  });
});
