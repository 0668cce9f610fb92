import { describe, expect, it } from 'vitest';
import { useOstrelsUiStore, type OstrelItem, type OstrelsUiSettings } from './catalogue';
import { paletteSource } from './chatConnection';

const recipe = (id: string, broken = false): OstrelItem => ({ id, name: id, output: { type: 'text' }, ...(broken ? { broken_reasons: ['bad'] } : {}) });
const placement = { enabled: true, items: [] };
const settings = (palette: OstrelsUiSettings['command_palette']): OstrelsUiSettings => ({
  quick_actions: placement,
  selection_toolbar: placement,
  file_context_menu: placement,
  command_palette: palette,
  shortcuts: {},
});

describe('the recipes the chat palette offers', () => {
  it.each([
    ['recent ones up to the limit', { enabled: true, show_recent: true, recent_limit: 2 }, ['c', 'a'], ['a', 'c', 'd']],
    ['no recent ones when they are not shown', { enabled: true, show_recent: false, recent_limit: 5 }, [], ['a', 'c', 'd']],
    ['nothing when the palette is off', { enabled: false, show_recent: true, recent_limit: 5 }, [], []],
  ])('%s; broken recipes never', (_name, palette, recent, all) => {
    useOstrelsUiStore.setState({
      ostrels: new Map(['a', 'b', 'c', 'd'].map((id) => [id, recipe(id, id === 'b')])),
      recentOstrels: ['c', 'b', 'a', 'd'],
      settings: settings(palette),
    });
    const source = paletteSource();
    expect(source.recent.map((item) => item.id)).toEqual(recent);
    expect(source.ostrels.map((item) => item.id)).toEqual(all);
  });
});
