import { describe, expect, it } from 'vitest';
import { actionButton, iconMarkers, mediaBlock } from './manualMarkup';
import { articleForTab, manualLinkKind, searchManual, type ManualIndex, type SearchEntry } from './manualIndex';
import { manualTabTitle } from '../files/pathHelpers';

const entries: SearchEntry[] = [
  { id: 'ai/overview', title: 'AI in Ostrel', tags: ['ai'], headings: ['AI in Ostrel', 'The local engine'], description: 'What the AI does.' },
  { id: 'ai/local-engine', title: 'Local AI (Built-in Engine)', tags: ['llama'], headings: ['Local AI'], description: 'Run models here.' },
  { id: 'ai/providers', title: 'AI Providers', tags: ['cloud', 'engine choice'], headings: [], description: 'Where answers come from.' },
  { id: 'editor/formulas', title: 'Formulas', tags: [], headings: [], description: 'Sums in tables, no engine needed.' },
];

describe('searchManual', () => {
  it('ranks a title match above tag, description and heading matches', () => {
    expect(searchManual(entries, '  ENGINE ').map((hit) => [hit.entry.id, hit.score])).toEqual([
      ['ai/local-engine', 10],
      ['ai/providers', 7],
      ['editor/formulas', 5],
      ['ai/overview', 3],
    ]);
  });

  it('finds words of the articles\' text below every other match', () => {
    const texts: Record<string, string> = { 'ai/providers': 'Choose an engine here.', 'editor/formulas': 'Totals of a CSV column.' };
    expect(searchManual(entries, 'csv', (id) => texts[id]).map((hit) => [hit.entry.id, hit.score])).toEqual([['editor/formulas', 1]]);
    expect(searchManual(entries, 'engine', (id) => texts[id]).map((hit) => [hit.entry.id, hit.score])).toEqual([
      ['ai/local-engine', 10],
      ['ai/providers', 8],
      ['editor/formulas', 5],
      ['ai/overview', 3],
    ]);
  });

  it.each([[''], ['   '], ['nothing-like-this']])('%j finds nothing', (query) => expect(searchManual(entries, query)).toEqual([]));

  it('keeps the index order among equal scores', () => {
    expect(searchManual(entries, 'ai').map((hit) => hit.entry.id).slice(0, 2)).toEqual(['ai/overview', 'ai/local-engine']);
  });
});

describe('manualTabTitle', () => {
  it.each([
    ['docs://', 'Documentation'],
    ['docs://ai/local-engine', 'Local Engine'],
    ['docs://ai/playbook-check#decisions', 'Playbook Check'],
    ['docs://reference/shortcuts-reference', 'Shortcuts Reference'],
  ])('%j is titled %j', (path, title) => expect(manualTabTitle(path)).toBe(title));
});

describe('manualLinkKind', () => {
  it.each([
    ['#decisions', { kind: 'anchor', anchor: 'decisions' }],
    ['editor/document-templates#a-series-from-a-table', { kind: 'article', id: 'editor/document-templates', anchor: 'a-series-from-a-table' }],
    ['ai/search', { kind: 'article', id: 'ai/search', anchor: null }],
    ['https://ostrel.app', { kind: 'web' }],
    ['http://example.org', { kind: 'web' }],
  ])('%j', (target, kind) => expect(manualLinkKind(target)).toEqual(kind));
});

describe('articleForTab', () => {
  const index: ManualIndex = {
    version: '1.6.1',
    locale: 'en',
    generatedAt: '',
    searchIndex: [],
    categories: [{ id: 'getting-started', title: 'Getting Started', order: 1, articles: [{ id: 'getting-started/welcome', title: 'Welcome', order: 1, tags: [], description: '', related: [], content: '' }] }, { id: 'ai', title: 'Ai', order: 2, articles: [{ id: 'ai/search', title: 'Search', order: 1, tags: [], description: '', related: [], content: '' }] }],
  };
  it.each([
    ['docs://', null, 'getting-started/welcome'],
    ['docs://ai/search', null, 'ai/search'],
    ['docs://ai/missing', null, 'getting-started/welcome'],
    ['docs://ai/search', 'getting-started/welcome', 'getting-started/welcome'],
  ])('%j with current %j shows %j', (path, current, expected) => expect(articleForTab(index, path, current)).toBe(expected));
});

describe('manual markup', () => {
  it.each([
    ['![The chat panel|320](/docs/assets/ai/overview--chat.png)', { url: '/docs/assets/ai/overview--chat.png', alt: 'The chat panel', width: 320, video: false }],
    ['  ![Sizes|wide](/docs/assets/a.png "Title")  ', { url: '/docs/assets/a.png', alt: 'Sizes|wide', width: null, video: false }],
    ['![Demo|0](/docs/assets/a--demo.MP4?x=1)', { url: '/docs/assets/a--demo.MP4?x=1', alt: 'Demo|0', width: null, video: true }],
    ['text ![inline](/docs/assets/a.png)', null],
  ])('media %j', (line, expected) => expect(mediaBlock(line)).toEqual(expected));

  it.each([
    ['::action[Open Settings]{command="openSettings"}', { label: 'Open Settings', command: 'openSettings', params: {}, known: true }],
    ['::action[New]{command="newDocument" title="Notes"}  ', { label: 'New', command: 'newDocument', params: { title: 'Notes' }, known: true }],
    ['::action[Launch]{command="launchRocket"}', { label: 'Launch', command: 'launchRocket', params: {}, known: false }],
    ['see ::action[New]{command="newDocument"}', null],
  ])('action %j', (line, expected) => expect(actionButton(line)).toEqual(expected));

  it('finds icon markers outside code only', () => {
    const text = 'Press :icon[sparkles] to ask, `:icon[search]` is code.\n```\n:icon[x]\n```\nThen :icon[Bad] and :icon[file-text].';
    expect(iconMarkers(text).map((marker) => marker.name)).toEqual(['sparkles', 'file-text']);
  });
});
