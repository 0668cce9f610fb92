// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { createElement } from 'react';
import { toast } from 'sonner';
import { installFakeBackend } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { createOstrelsUiStore, useOstrelsUiStore } from './ostrelsUiStore';
import { useOstrelsUi } from './hooks';
import { resolveOstrelIcon } from './icons';
import { annotationColor, colorName, normalizeColor } from './annotationColors';
import { FOCUS_REFRESH_INTERVAL_MS, installOstrelsFocusRefresh } from './focusRefresh';
import type { OstrelItem, OstrelsUiSettings } from './types';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const recipe = (id: string, type: OstrelItem['output']['type'] = 'text', extra: Partial<OstrelItem> = {}): OstrelItem => ({
  id,
  name: id.toUpperCase(),
  output: { type },
  ...extra,
});

const uiSettings = (): OstrelsUiSettings => ({
  quick_actions: { enabled: true, items: ['summarize', 'refine'], max_visible: 6 },
  selection_toolbar: { enabled: true, items: ['refine', 'playbook-check'] },
  file_context_menu: { enabled: true, items: ['summarize'] },
  command_palette: { enabled: true, show_recent: true, recent_limit: 5 },
  shortcuts: { refine: 'Cmd+Shift+R' },
});

const RECIPES = [recipe('summarize'), recipe('refine'), recipe('playbook-check', 'playbook_verdicts')];

/** A back end with the catalogue above; `refuse` names the commands that fail. */
function backend(refuse: readonly string[] = []) {
  const refusing = (name: string, answer: (args: unknown) => unknown) => (args: unknown) => {
    if (refuse.includes(name)) throw new Error('The settings file could not be written');
    return answer(args);
  };
  return installFakeBackend({
    get_ostrels_ui_settings: () => uiSettings(),
    list_ostrels: refusing('list_ostrels', () => RECIPES),
    reload_ostrels: refusing('reload_ostrels', () => null),
    update_ostrels_ui_placement: refusing('update_ostrels_ui_placement', () => null),
    update_ostrels_ui_shortcuts: refusing('update_ostrels_ui_shortcuts', () => null),
    update_ostrel: (args) => ({ ...recipe('refine'), ...(args as { ost: object }).ost }),
  });
}

async function loadedStore(refuse: readonly string[] = []) {
  const fake = backend(refuse);
  const store = createOstrelsUiStore();
  await store.getState().initialize();
  return { fake, store };
}

afterEach(() => {
  setIpcClient(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the Ostrel catalogue store', () => {
  it('loads both lists once, keeping the back end order of the recipes', async () => {
    const { fake, store } = await loadedStore();
    await store.getState().initialize();
    expect([...store.getState().ostrels.keys()]).toEqual(['summarize', 'refine', 'playbook-check']);
    expect(store.getState().initialized).toBe(true);
    expect(fake.calls.filter((call) => call.command === 'list_ostrels')).toHaveLength(1);
  });

  it('a failed load keeps the recipes it had and tells the error', async () => {
    const { fake, store } = await loadedStore();
    fake.handlers.list_ostrels = () => {
      throw new Error('The recipes folder could not be read');
    };
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await store.getState().refresh();
    expect(store.getState().ostrels.size).toBe(3);
    expect(store.getState().ostrelsError).toBe('The recipes folder could not be read');
  });

  it('sends nothing for a recipe already in a placement, and sends the whole placement otherwise', async () => {
    const { fake, store } = await loadedStore();
    await store.getState().addToPlacement('quick_actions', 'refine');
    expect(fake.calls.some((call) => call.command === 'update_ostrels_ui_placement')).toBe(false);
    await store.getState().addToPlacement('quick_actions', 'playbook-check');
    expect(fake.calls.at(-1)).toMatchObject({
      command: 'update_ostrels_ui_placement',
      args: { placement: 'quick_actions', settings: { enabled: true, items: ['summarize', 'refine', 'playbook-check'], max_visible: 6 } },
    });
  });

  it.each([
    ['reorder', (s: ReturnType<typeof createOstrelsUiStore>) => s.getState().reorderPlacement('quick_actions', ['refine', 'summarize']), 'Failed to reorder placement:'],
    ['remove', (s: ReturnType<typeof createOstrelsUiStore>) => s.getState().removeFromPlacement('quick_actions', 'refine'), 'Failed to remove from placement:'],
    ['enable', (s: ReturnType<typeof createOstrelsUiStore>) => s.getState().setPlacementEnabled('quick_actions', false), 'Failed to set placement enabled:'],
    ['max visible', (s: ReturnType<typeof createOstrelsUiStore>) => s.getState().setPlacementMaxVisible('quick_actions', 2), 'Failed to set placement max_visible:'],
  ])('a refused %s shows the change at once and puts the previous placement back', async (_name, change, logged) => {
    const { store } = await loadedStore(['update_ostrels_ui_placement']);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const before = store.getState().settings?.quick_actions;
    const pending = change(store);
    expect(store.getState().settings?.quick_actions).not.toEqual(before);
    await pending;
    expect(store.getState().settings?.quick_actions).toEqual(before);
    expect(error).toHaveBeenCalledWith(`[ostrelsUiStore] ${logged}`, expect.anything());
  });

  it('a refused shortcut change puts the old map back', async () => {
    const { store } = await loadedStore(['update_ostrels_ui_shortcuts']);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const pending = store.getState().updateShortcut('summarize', 'Cmd+Shift+U');
    expect(store.getState().settings?.shortcuts).toEqual({ refine: 'Cmd+Shift+R', summarize: 'Cmd+Shift+U' });
    await pending;
    expect(store.getState().settings?.shortcuts).toEqual({ refine: 'Cmd+Shift+R' });
  });

  it('a renamed recipe keeps its places and its shortcut under the new id', async () => {
    const { store } = await loadedStore();
    const changed = vi.fn();
    window.addEventListener('ostrel:config-changed', changed);
    const saved = await store.getState().updateOstrel('refine', { id: 'polish', name: 'Polish' });
    window.removeEventListener('ostrel:config-changed', changed);
    expect(saved.id).toBe('polish');
    const state = store.getState();
    expect(state.ostrels.has('refine')).toBe(false);
    expect(state.ostrels.get('polish')?.name).toBe('Polish');
    expect(state.settings?.quick_actions.items).toEqual(['summarize', 'polish']);
    expect(state.settings?.selection_toolbar.items).toEqual(['polish', 'playbook-check']);
    expect(state.settings?.shortcuts).toEqual({ polish: 'Cmd+Shift+R' });
    expect(changed).toHaveBeenCalledTimes(1);
  });

  it('keeps ten recent recipes, the last run first', async () => {
    const store = createOstrelsUiStore();
    for (let index = 0; index < 12; index += 1) store.getState().addToRecent(`r${index}`);
    store.getState().addToRecent('r5');
    expect(store.getState().recentOstrels).toEqual(['r5', 'r11', 'r10', 'r9', 'r8', 'r7', 'r6', 'r4', 'r3', 'r2']);
  });
});

describe('a placement as components see it', () => {
  it('leaves out unknown ids and, in the selection toolbar, Playbook Check recipes; the missing ids are told once', async () => {
    backend();
    useOstrelsUiStore.setState({ settings: { ...uiSettings(), selection_toolbar: { enabled: true, items: ['refine', 'playbook-check', 'gone'] } } });
    await useOstrelsUiStore.getState().loadOstrels();
    useOstrelsUiStore.setState({ initialized: true });
    const seen: string[][] = [];
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    function Probe() {
      const view = useOstrelsUi('selection_toolbar');
      seen.push([...view.items.map((item) => item.id), `invalid:${view.invalidIds.join(',')}`]);
      return null;
    }
    const { rerender } = render(createElement(Probe));
    rerender(createElement(Probe));
    await act(async () => undefined);
    expect(seen.at(-1)).toEqual(['refine', 'invalid:gone']);
    expect(toast.warning).toHaveBeenCalledTimes(1);
    expect(toast.warning).toHaveBeenCalledWith('Some actions are unavailable', { id: 'invalid-ostrels-selection_toolbar', description: 'Missing: gone', duration: 5000 });
  });
});

describe('icons and colours', () => {
  it.each([
    [' Change-Tone ', 'sliders-horizontal'],
    ['feather', 'feather'],
    ['risk-assessment', 'scale'],
    ['no-such-thing', 'sparkles'],
    ['', 'sparkles'],
    [undefined, 'sparkles'],
  ])('resolveOstrelIcon(%j) is %s', (name, icon) => expect(resolveOstrelIcon(name)).toBe(icon));

  it('an unknown colour id is yellow, and the legacy yellow is named Yellow', () => {
    expect(annotationColor('mauve').id).toBe('yellow');
    expect(normalizeColor(' #FFEB3B ')).toBe('#eab308');
    expect(colorName('#FFEB3B')).toBe('Yellow');
    expect(colorName('#123456')).toBe('#123456');
  });
});

describe('the focus refresh', () => {
  it('refreshes at once, then once at the end of the interval however often focus comes', async () => {
    vi.useFakeTimers();
    const store = createOstrelsUiStore();
    const refresh = vi.fn(async () => undefined);
    store.setState({ initialized: true, refresh });
    const target = new EventTarget();
    const stop = installOstrelsFocusRefresh({ target: target as unknown as Window, now: () => Date.now(), store });
    target.dispatchEvent(new Event('focus'));
    vi.advanceTimersByTime(200);
    target.dispatchEvent(new Event('focus'));
    target.dispatchEvent(new Event('focus'));
    expect(refresh).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(FOCUS_REFRESH_INTERVAL_MS - 201);
    expect(refresh).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(refresh).toHaveBeenCalledTimes(2);
    target.dispatchEvent(new Event('focus'));
    stop();
    vi.advanceTimersByTime(FOCUS_REFRESH_INTERVAL_MS);
    expect(refresh).toHaveBeenCalledTimes(2);
  });
});
