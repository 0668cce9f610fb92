import { cpSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { buildManualIndex, joinSoftBreaks, ManualError } from './buildManual';
import { searchManual } from '../src/docs/manualIndex';
import { programVersion } from './manualPlugin';

const articles = resolve(__dirname, 'articles');
const pagePublic = resolve(__dirname, '../public');

function copyWith(file: string, text: string): string {
  const root = mkdtempSync(join(tmpdir(), 'manual-'));
  cpSync(articles, root, { recursive: true });
  writeFileSync(join(root, file), text);
  return root;
}

const article = (body: string) => `---\ntitle: Broken\norder: 9\ntags: []\ndescription: A test article.\nrelated: []\n---\n# Broken\n\n${body}\n`;

describe('the manual', () => {
  it('holds the twenty articles in their categories, with a search entry each sorted by id', () => {
    const index = buildManualIndex(articles, programVersion(resolve(__dirname, '../..')), new Date('2026-01-01T00:00:00Z'));
    expect(index.version).toMatch(/^\d+\.\d+\.\d+$/);
    expect(index.categories.map((category) => [category.id, category.title, category.articles.length])).toEqual([
      ['getting-started', 'Getting Started', 5],
      ['editor', 'Editor', 5],
      ['ai', 'AI', 9],
      ['reference', 'Reference', 1],
    ]);
    expect(index.categories[0]!.articles[0]).toMatchObject({ id: 'getting-started/welcome', title: 'Welcome to Ostrel' });
    const ids = index.searchIndex.map((entry) => entry.id);
    expect(ids).toEqual([...ids].sort());
    expect(index.searchIndex.find((entry) => entry.id === 'ai/playbook-check')?.headings).toContain('What is sent to the model');
    for (const category of index.categories) for (const item of category.articles) expect(item.content.startsWith('# ')).toBe(true);
  });

  it.each([
    ['a link to an article that does not exist', '[see](ai/nothing-here)', /links to ai\/nothing-here, which is no article/],
    ['a link to a missing heading', '[see](ai/playbook-check#no-such-heading)', /a heading ai\/playbook-check does not have/],
    ['an anchor missing in the article itself', '[up](#nowhere)', /#nowhere, a heading/],
    ['an unknown icon', 'Press :icon[not-an-icon-name].', /icon not-an-icon-name/],
    ['an unknown action', '::action[Go]{command="launchRocket"}', /unknown command launchRocket/],
  ])('fails on %s', (_name, body, message) => {
    const root = copyWith('ai/broken.md', article(body));
    expect(() => buildManualIndex(root, '1.0.0')).toThrow(ManualError);
    expect(() => buildManualIndex(root, '1.0.0')).toThrow(message);
  });

  it('finds every picture the articles show among the page\'s files, and fails on one that is missing', () => {
    const index = buildManualIndex(articles, '1.0.0', new Date(), pagePublic);
    const shown = index.categories.flatMap((category) => category.articles).flatMap((item) => [...item.content.matchAll(/\]\((\/docs\/assets\/[^)]+\.png)\)/g)]);
    expect(shown.length).toBeGreaterThanOrEqual(3);
    const root = copyWith('ai/broken.md', article('![The missing window|640](/docs/assets/ai/broken--window.png)'));
    expect(() => buildManualIndex(root, '1.0.0', new Date(), pagePublic)).toThrow(/shows \/docs\/assets\/ai\/broken--window\.png, which is not in the page's files/);
  });

  it('accepts links inside code and web links', () => {
    const root = copyWith('ai/broken.md', article('`[x](nowhere)` and [site](https://ostrel.app) and [up](#broken)'));
    expect(buildManualIndex(root, '1.0.0').searchIndex.some((entry) => entry.id === 'ai/broken')).toBe(true);
  });

  it.each([
    ['export', 'getting-started/quick-start'],
    ['csv', 'getting-started/importing-documents'],
    ['CSV', 'editor/placeholders'],
    ['update', 'getting-started/getting-help'],
    ['calculation', 'editor/formulas'],
    ['$rent', 'editor/formulas'],
    ['report a problem', 'getting-started/getting-help'],
    ['export pdf', 'getting-started/quick-start'],
    ['csv grid', 'getting-started/importing-documents'],
    ['sign in', 'ai/providers'],
    ['dark theme', 'getting-started/interface-overview'],
  ])('a search for %j finds %s among the articles\' words', (query, id) => {
    const index = buildManualIndex(articles, '1.0.0');
    const texts = new Map(index.categories.flatMap((category) => category.articles).map((item) => [item.id, item.content]));
    expect(searchManual(index.searchIndex, query, (articleId) => texts.get(articleId)).map((hit) => hit.entry.id)).toContain(id);
  });

  it('explains the calculations in the Formulas article', () => {
    const formulas = buildManualIndex(articles, '1.0.0').categories[1]!.articles.find((item) => item.id === 'editor/formulas')!;
    expect(formulas.title).toBe('Formulas');
    expect(formulas.content).toContain('## Math formulas');
    expect(formulas.content).toContain('## Calculations');
    expect(formulas.content).toContain('$rent = 1200');
  });

  it('puts each paragraph and list item of an article on one line', () => {
    for (const item of buildManualIndex(articles, '1.0.0').categories.flatMap((category) => category.articles)) {
      const prose = item.content.replace(/^```[^\n]*\n[\s\S]*?^```$/gm, '');
      for (const paragraph of prose.split(/\n{2,}/)) {
        const lines = paragraph.split('\n').filter((line) => line.trim() !== '' && !/^\s*([-*+]|\d+[.)]|\||#|>)/.test(line));
        expect(lines.length, `${item.id}: ${paragraph}`).toBeLessThanOrEqual(1);
      }
    }
  });
});

describe('joinSoftBreaks', () => {
  it.each([
    ['a wrapped paragraph', 'One line\ngoes on here.\n\nNext.', 'One line goes on here.\n\nNext.'],
    ['list items and their wrapped text', '- first\n  goes on\n- second\n1. third\n   too', '- first goes on\n- second\n1. third too'],
    ['headings, tables and pictures stand alone', '# Title\nText\n| a |\n|---|\n![x](/docs/assets/a.png)\nAfter', '# Title\nText\n| a |\n|---|\n![x](/docs/assets/a.png)\nAfter'],
    ['code blocks keep their lines', 'Before\n```\n$a = 1\n$b = 2\n```\nafter\nend', 'Before\n```\n$a = 1\n$b = 2\n```\nafter end'],
    ['an action keeps its line', 'Press it:\n::action[Go]{command="newDocument"}\nThen', 'Press it:\n::action[Go]{command="newDocument"}\nThen'],
  ])('%s', (_name, text, joined) => expect(joinSoftBreaks(text)).toBe(joined));
});
