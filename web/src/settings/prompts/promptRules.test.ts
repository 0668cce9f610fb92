import { describe, expect, it } from 'vitest';
import { canSave, groupPrompts, placeholderToken, readPromptDetails, readPromptList, saveAction, startingTexts } from './promptRules';

const entry = (id: string, name = id, is_customized = false) => ({ id, name, description: '', language: 'en', is_customized });
const details = (overrides: Record<string, unknown> = {}) =>
  readPromptDetails({
    id: 'remediation',
    description: 'Rewrites a passage',
    default_system: 'You rewrite {{{passage}}} for {{audience}}.',
    override_system: null,
    default_user: null,
    override_user: null,
    is_customized: false,
    required_placeholders: ['passage', 'audience'],
    required_user_placeholders: [],
    ...overrides,
  })!;

describe('the prompts rules', () => {
  it('reads each prompt\'s name, its id standing in for a name it lacks', () => {
    expect(readPromptList([{ id: 'inline-insert', name: 'Write at the caret', description: 'Writes.' }, { id: 'other', name: '  ' }]).map((prompt) => prompt.name)).toEqual(['Write at the caret', 'other']);
  });

  it('groups batch prompts after the others, each sorted by the names shown, and leaves empty groups out', () => {
    expect(groupPrompts([entry('summary', 'A summary'), entry('batch-reduce', 'Joining'), entry('chat', 'Document chat'), entry('batch-map', 'One part')]).map((group) => [group.title, group.prompts.map((prompt) => prompt.id)])).toEqual([
      ['Chat & editor', ['summary', 'chat']],
      ['Batch execution', ['batch-reduce', 'batch-map']],
    ]);
    expect(groupPrompts([entry('chat')]).map((group) => group.title)).toEqual(['Chat & editor']);
  });

  it('writes a placeholder in triple braces only when the default text does', () => {
    const text = details().default_system;
    expect([placeholderToken('passage', text), placeholderToken('audience', text), placeholderToken('other', null)]).toEqual(['{{{passage}}}', '{{audience}}', '{{other}}']);
  });

  it.each([
    ['an unchanged prompt', {}, null, false, null],
    ['a non-customized prompt edited back to its default', {}, 'You rewrite {{{passage}}} for {{audience}}.', false, { kind: 'set', system: 'You rewrite {{{passage}}} for {{audience}}.' }],
    ['a new override', {}, 'Shorter: {{{passage}}} {{audience}}', true, { kind: 'set', system: 'Shorter: {{{passage}}} {{audience}}' }],
    ['a customized prompt edited back to exactly the default', { override_system: 'Mine {{{passage}}} {{audience}}', is_customized: true }, 'You rewrite {{{passage}}} for {{audience}}.', true, { kind: 'reset' }],
  ])('%s', (_, overrides, edited, saveable, action) => {
    const prompt = details(overrides);
    const start = startingTexts(prompt);
    const now = { ...start, system: edited ?? start.system };
    expect(canSave(prompt, start, now, false)).toBe(saveable);
    if (action !== null) expect(saveAction(prompt, now)).toEqual(action);
    expect(canSave(prompt, start, { ...now, system: `${now.system}!` }, true)).toBe(false);
  });

  it('a prompt with a user part starts with its texts and sends both', () => {
    const prompt = details({ default_user: 'Passage: {{{passage}}}', override_user: 'Text: {{{passage}}}', is_customized: true });
    const start = startingTexts(prompt);
    expect(start.user).toBe('Text: {{{passage}}}');
    const now = { ...start, user: 'Passage: {{{passage}}}' };
    expect(canSave(prompt, start, now, false)).toBe(true);
    expect(saveAction(prompt, now)).toEqual({ kind: 'reset' });
    expect(saveAction(prompt, { ...now, user: 'Other {{{passage}}}' })).toEqual({ kind: 'set', system: start.system, user: 'Other {{{passage}}}' });
  });
});
