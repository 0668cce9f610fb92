import { describe, expect, it } from 'vitest';
import type { ChatEntry } from '../../chat/types';
import type { OstrelItem } from '../catalogue';
import { annotationBadge, progressText, resultText, runDropdownItems, trafficLightBadge } from './cardRules';

const recipe = (id: string, name: string, type: OstrelItem['output']['type'] = 'text', broken = false): OstrelItem => ({
  id,
  name,
  output: { type },
  ...(broken ? { broken_reasons: ['bad'] } : {}),
});

const entry = (fields: Partial<ChatEntry>): ChatEntry => ({ id: 'm1', documentId: 'd', createdAt: '', source: { type: 'assistant' }, messageType: 'text_result', ...fields });

describe('the Run drop-down', () => {
  it('lists Regenerate, the quick actions in order, then the others by name; broken and non-insertable ones are absent', () => {
    const recipes = [
      recipe('translate', 'Translate'),
      recipe('risk', 'Risk Assessment', 'traffic_light'),
      recipe('zeta', 'Zeta'),
      recipe('alpha', 'Alpha', 'list'),
      recipe('broken', 'Broken', 'text', true),
      recipe('summarize', 'Summarize'),
    ];
    expect(runDropdownItems(recipes, ['summarize', 'risk', 'translate', 'gone'])).toEqual([
      { type: 'regenerate', label: 'Regenerate' },
      { type: 'run_ostrel', label: 'Summarize', payload: 'summarize', separatorBefore: true },
      { type: 'run_ostrel', label: 'Translate', payload: 'translate' },
      { type: 'run_ostrel', label: 'Alpha', payload: 'alpha', separatorBefore: true },
      { type: 'run_ostrel', label: 'Zeta', payload: 'zeta' },
    ]);
  });
});

describe('the text of a result', () => {
  const items = (selected: boolean[]) => selected.map((on, index) => ({ id: `i${index}`, label: `item ${index}`, selected: on }));
  it.each([
    ['a text', entry({ textResult: { text: 'Hello' } }), 'Hello'],
    ['a blank text', entry({ textResult: { text: '  ' } }), null],
    ['a list with two of five ticked', entry({ messageType: 'list_result', listResult: { items: items([true, false, true, false, false]), listType: 'suggestions' } }), '- item 0\n- item 2'],
    ['a list with none ticked', entry({ messageType: 'list_result', listResult: { items: items([false, false, false]), listType: 'suggestions' } }), '- item 0\n- item 1\n- item 2'],
    ['JSON', entry({ messageType: 'json_result', jsonResult: { data: { a: [1] } } }), '{\n  "a": [\n    1\n  ]\n}'],
    ['an assessment', entry({ messageType: 'traffic_light_result' }), null],
  ])('of %s', (_name, value, text) => expect(resultText(value)).toBe(text));
});

describe('badges', () => {
  it.each([
    [0, 0, '✓ No highlights'],
    [4, 4, '✓ 4 highlights applied'],
    [1, 1, '✓ 1 highlight applied'],
    [4, 0, '⚠ 4 highlights found, but no fragments matched in the document'],
    [4, 3, '⚠ 3 of 4 highlights applied (1 fragment not found)'],
    [5, 2, '⚠ 2 of 5 highlights applied (3 fragments not found)'],
  ])('annotations: %i highlights, %i resolved', (total, resolved, text) => expect(annotationBadge(total, resolved).text).toBe(text));

  it.each([
    [{ issues: 2, resolved: 0, missingClauses: 0, failedSections: false }, '⚠ 2 issues found, but no fragments matched in the document'],
    [{ issues: 0, resolved: 0, missingClauses: 1, failedSections: false }, '1 clause not found'],
    [{ issues: 0, resolved: 0, missingClauses: 0, failedSections: true }, 'No issues in the sections that were analysed'],
    [{ issues: 0, resolved: 0, missingClauses: 0, failedSections: false }, '✓ No issues found'],
  ])('traffic light %j', (facts, text) => expect(trafficLightBadge(facts).text).toBe(text));

  it.each([
    [{ step: { index: 1, total: 2, label: 'extract' }, section: { index: 3, total: 9 } }, 'Step 1 of 2 - Section 3 of 9…'],
    [{ step: { index: 2, total: 2, label: 'summarize' } }, 'Step 2 of 2 (summarize)…'],
    [{ section: { index: 1, total: 4, unit: 'part' } }, 'Part 1 of 4…'],
    [{}, 'Executing...'],
  ])('progress %j', (progress, text) => expect(progressText(progress)).toBe(text));
});
