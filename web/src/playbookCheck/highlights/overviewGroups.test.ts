import { describe, expect, it } from 'vitest';
import type { Marker } from '../../markers/types';
import { annotationGroups, assessmentGroups, flatOrder } from './overviewGroups';

let at = 0;
function marker(extra: Partial<Marker>): Marker {
  at += 10;
  return { id: `m${at}`, documentId: 'd', source: { type: 'user' }, semantics: 'assessment', target: { type: 'pattern', text: `t${at}` }, color: '', comment: '', resolvedRange: { from: at, to: at + 5 }, ...extra };
}
const finding = { id: 'p', title: 'P', verdict: 'deviation', priority: 'high' } as const;

describe('the overview groups', () => {
  it('orders red, not in document, yellow and green, and labels playbook groups only when all are findings', () => {
    const groups = assessmentGroups([
      marker({ status: 'green', position: { ...finding, verdict: 'fallback' } }),
      marker({ status: 'red', position: finding }),
      marker({ status: 'red', position: finding }),
      marker({ status: 'red', target: { type: 'document', label: 'Confidentiality' }, resolvedRange: undefined }),
      marker({ status: 'yellow', position: { ...finding, verdict: 'fallback' } }),
      marker({ status: 'yellow' }),
      marker({ status: 'red', target: { type: 'pattern', text: '' } }),
    ]);
    expect(groups.map((group) => [group.label, group.markers.length])).toEqual([
      ['Deviation', 2],
      ['Not in document', 1],
      ['Review', 2],
      ['Aligned', 1],
    ]);
    expect(flatOrder(groups)).toHaveLength(6);
  });

  it('groups annotations by colour, the old yellow with the new, largest group first', () => {
    const groups = annotationGroups([
      marker({ semantics: 'annotation', color: '#3b82f6' }),
      marker({ semantics: 'annotation', color: ' #FFEB3B' }),
      marker({ semantics: 'annotation', color: '#eab308', resolvedRange: undefined }),
      marker({ semantics: 'annotation', color: '#eab308' }),
    ]);
    expect(groups.map((group) => [group.label, group.markers.length])).toEqual([
      ['Yellow', 3],
      ['Blue', 1],
    ]);
    expect(groups[0]?.markers.at(-1)?.resolvedRange).toBeUndefined();
    expect(flatOrder(groups)).toHaveLength(3);
  });
});
