import { describe, expect, it } from 'vitest';
import { isCommandMode, paletteItems, palettePrefix, parseInput, SLASH_COMMANDS, findCommand } from './slashCommands';
import { planImage } from './imagePrep';
import { queuePreview, recallList } from './recall';
import { withInsertedText } from '../omniboxInsert';
import type { ChatEntry } from '../types';

describe('reading the omnibox line', () => {
  it.each([
    ['/g 12', { kind: 'command', name: 'g', args: '12' }],
    ['  /Export   PDF ', { kind: 'command', name: 'export', args: 'PDF' }],
    ['/', { kind: 'command', name: '', args: '' }],
    ['/ later', { kind: 'command', name: '', args: '' }],
    ['  what is this? ', { kind: 'chat', content: 'what is this?' }],
    ['a/b', { kind: 'chat', content: 'a/b' }],
  ])('%j', (text, expected) => expect(parseInput(text)).toMatchObject(expected));

  it('takes the palette prefix only at the very start and finds commands by alias', () => {
    expect(palettePrefix('/SUM rest')).toBe('sum');
    expect(palettePrefix(' /sum')).toBe('');
    expect(isCommandMode('  /x')).toBe(true);
    expect(findCommand('LINE', SLASH_COMMANDS)?.name).toBe('goto');
    expect(findCommand('nothing', SLASH_COMMANDS)).toBeUndefined();
  });

  it('filters the palette by name, alias, description or recipe id, in group order', () => {
    const summarize = { id: 'plain-summary', name: 'Summarize', description: 'A short summary' };
    const items = paletteItems('sum', SLASH_COMMANDS, [], [summarize]);
    expect(items).toEqual([{ kind: 'ostrel', category: 'ostrels', ostrel: summarize }]);
    const names = paletteItems('s', SLASH_COMMANDS, [summarize], [summarize]).map((item) => (item.kind === 'ostrel' ? `${item.category}:${item.ostrel.id}` : item.command.name));
    expect(names[0]).toBe('recent:plain-summary');
    expect(names).not.toContain('ostrels:plain-summary');
    expect(names.indexOf('save')).toBeLessThan(names.indexOf('search'));
    expect(names.indexOf('search')).toBeLessThan(names.indexOf('settings'));
  });
});

describe('preparing a pasted image', () => {
  it.each([
    [3000, 2000, 5_000_000, { asIs: false, width: 1568, height: 1045, scaled: true }],
    [800, 600, 100_000, { asIs: true, width: 800, height: 600, scaled: false }],
    [800, 600, 300_000, { asIs: false, width: 800, height: 600, scaled: false }],
    [10_000, 1, 1_000, { asIs: false, width: 1568, height: 1, scaled: true }],
  ])('%i × %i px, %i bytes', (width, height, bytes, plan) => expect(planImage(width, height, bytes)).toEqual(plan));
});

describe('recall and inserted text', () => {
  const user = (content: string) => ({ messageType: 'user', source: { type: 'user' }, content }) as ChatEntry;
  const reply = (content: string) => ({ messageType: 'user', source: { type: 'reply' }, content }) as ChatEntry;
  it('recalls sent then queued messages, trimmed, without blanks or repeats, and never a reply the page wrote', () => {
    const entries = [user(' a '), { messageType: 'assistant', source: { type: 'assistant' }, content: 'x' } as ChatEntry, user('a'), reply('User reviewed edits: Accepted all 2 changes.'), user('  '), user('b')];
    const queue = [{ id: 'q', content: 'b', timestamp: 0 }, { id: 'p', content: 'User answered:', timestamp: 0, reply: true as const }, { id: 'r', content: 'c', timestamp: 0 }];
    expect(recallList(entries, queue)).toEqual(['a', 'b', 'c']);
  });
  it('previews a queued message in 20 characters', () => {
    expect(queuePreview('line one\nline two and more')).toBe('line one line two an…');
    expect(queuePreview(' short ')).toBe('short');
  });
  it('appends an inserted text one blank apart and ignores blank texts', () => {
    expect(withInsertedText('', '  "quote" ')).toBe('"quote"');
    expect(withInsertedText('Ask', 'more')).toBe('Ask more');
    expect(withInsertedText('Ask', '   ')).toBe('Ask');
  });
});
