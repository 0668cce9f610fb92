import { describe, expect, it } from 'vitest';
import { canDeleteEntry, deleteConfirmation, shownAnswerText } from './entryRules';
import type { ChatEntry } from './types';

const entry = (changes: Partial<ChatEntry>) => ({ id: 'e', documentId: 'd', createdAt: '', source: { type: 'assistant' }, messageType: 'assistant', ...changes }) as ChatEntry;

describe('deleting chat entries', () => {
  it.each([
    ['a finished plan', entry({ messageType: 'plan_result', status: 'completed' }), true],
    ['a pending plan', entry({ messageType: 'plan_result', status: 'pending' }), false],
    ['a user message', entry({ messageType: 'user' }), false],
    ['an answer', entry({ messageType: 'assistant' }), false],
    ['a question', entry({ messageType: 'choice_result' }), false],
    ['an edit review still pending', entry({ messageType: 'edit_review_result', editReviewResult: { editSetId: '', summary: '', editCount: 1, status: 'pending' } }), false],
    ['a decided edit review', entry({ messageType: 'edit_review_result', editReviewResult: { editSetId: '', summary: '', editCount: 1, status: 'accepted' } }), true],
    ['a running result', entry({ messageType: 'text_result', status: 'executing' }), false],
  ])('%s: %s', (_name, value, deletable) => expect(canDeleteEntry(value)).toBe(deletable));

  it('warns about highlights only for an active marker-bearing result', () => {
    expect(deleteConfirmation(entry({ messageType: 'annotations_result', isActive: true })).message).toContain('highlights');
    expect(deleteConfirmation(entry({ messageType: 'annotations_result', isActive: false })).message).toBe('It will be removed from the chat. This cannot be undone.');
  });
});

describe('the text an answer shows', () => {
  it.each([
    ['a waiting turn without words of its own', entry({ status: 'pending', content: 'Done.' }), ''],
    ['a waiting turn that says what it did', entry({ status: 'pending', content: 'I changed the notice period.' }), 'I changed the notice period.'],
    ['a finished answer that is only "Done."', entry({ content: 'Done.' }), 'Done.'],
  ])('%s', (_name, value, shown) => expect(shownAnswerText(value)).toBe(shown));
});
