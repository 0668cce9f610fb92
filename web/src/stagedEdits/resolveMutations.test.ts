import { describe, expect, it } from 'vitest';
import { findFirst, resolveMutations } from './resolveMutations';
import type { Mutation, TextChange } from './types';

const apply = (text: string, changes: readonly TextChange[]) =>
  [...changes].reverse().reduce((current, change) => current.slice(0, change.from) + change.newText + current.slice(change.to), text);

describe('resolving mutations', () => {
  const text = 'Alpha beta.\nGamma delta.\nEnd.';
  const cases: { name: string; mutations: Mutation[]; changes: TextChange[]; result?: string }[] = [
    { name: 'a replace ignores case', mutations: [{ type: 'replace', find: 'BETA', replace: 'Beta' }], changes: [{ from: 6, to: 10, oldText: 'beta', newText: 'Beta' }] },
    { name: 'a miss is skipped without a change', mutations: [{ type: 'replace', find: 'omega', replace: 'x' }, { type: 'delete', find: 'zeta' }], changes: [] },
    { name: 'a replace that changes nothing stages nothing', mutations: [{ type: 'replace', find: 'beta', replace: 'beta' }], changes: [] },
    { name: 'an empty after inserts at the start', mutations: [{ type: 'insert', after: '', content: '# Title\n' }], changes: [{ from: 0, to: 0, oldText: '', newText: '# Title\n' }] },
    { name: 'insert goes right after its anchor', mutations: [{ type: 'insert', after: 'gamma', content: '!' }], changes: [{ from: 17, to: 17, oldText: '', newText: '!' }] },
    {
      name: 'insert_before with an anchor inside a line inserts at the line start',
      mutations: [{ type: 'insert_before', before: 'delta', content: 'New line.\n' }],
      changes: [{ from: 12, to: 12, oldText: '', newText: 'New line.\n' }],
    },
    { name: 'insert_before on the first line', mutations: [{ type: 'insert_before', before: 'beta', content: '> ' }], changes: [{ from: 0, to: 0, oldText: '', newText: '> ' }] },
    { name: 'append goes at the end', mutations: [{ type: 'append', content: '\nMore.' }], changes: [{ from: 29, to: 29, oldText: '', newText: '\nMore.' }] },
    { name: 'delete removes the first match', mutations: [{ type: 'delete', find: ' delta' }], changes: [{ from: 17, to: 23, oldText: ' delta', newText: '' }] },
    {
      name: 'a replace and an insert that touch merge into one edit',
      mutations: [{ type: 'replace', find: 'beta', replace: 'BETA' }, { type: 'insert', after: 'BETA', content: ' and more' }],
      changes: [{ from: 6, to: 10, oldText: 'beta', newText: 'BETA and more' }],
    },
    {
      name: 'each mutation sees the text the earlier ones left',
      mutations: [{ type: 'replace', find: 'Gamma', replace: 'Zeta' }, { type: 'replace', find: 'zeta delta', replace: 'Eta' }],
      changes: [{ from: 12, to: 23, oldText: 'Gamma delta', newText: 'Eta' }],
    },
    {
      name: 'separate changes are numbered in order of position, not of the mutations',
      mutations: [{ type: 'replace', find: 'End', replace: 'Fin' }, { type: 'replace', find: 'Alpha', replace: 'A' }],
      changes: [
        { from: 0, to: 5, oldText: 'Alpha', newText: 'A' },
        { from: 25, to: 28, oldText: 'End', newText: 'Fin' },
      ],
    },
    { name: 'an empty find is a miss', mutations: [{ type: 'replace', find: '', replace: 'x' }], changes: [] },
  ];
  for (const entry of cases) {
    it(entry.name, () => {
      const changes = resolveMutations(text, entry.mutations);
      expect(changes).toEqual(entry.changes);
    });
  }

  it('applying the resolved edits gives the text the mutations make in turn', () => {
    const mutations: Mutation[] = [
      { type: 'insert_before', before: 'Gamma', content: 'Inserted.\n' },
      { type: 'replace', find: 'Inserted', replace: 'Added' },
      { type: 'append', content: '\nTail.' },
      { type: 'delete', find: 'Alpha ' },
    ];
    expect(apply(text, resolveMutations(text, mutations))).toBe('beta.\nAdded.\nGamma delta.\nEnd.\nTail.');
  });

  it('matches case-sensitively when lower-casing changes a length', () => {
    // U+0130 lower-cases to two code units, so the lower-cased text would shift every offset.
    const dotted = 'İstanbul and istanbul, Istanbul.';
    expect(findFirst(dotted, 'Istanbul')).toBe(23);
    expect(findFirst('Plain ISTANBUL', 'istanbul')).toBe(6);
    expect(resolveMutations(dotted, [{ type: 'replace', find: 'ISTANBUL', replace: 'x' }])).toEqual([]);
  });
});
