import { markdownLanguage } from '../../editor/extensions';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import type { Marker } from '../types';
import { buildDisplayRecords, displaySignature, inFindingOrder } from './displayRecords';
import { gutterLayout, lineDots } from './gutterLayout';

const marker = (id: string, from: number, to: number, extra: Partial<Marker> = {}): Marker => ({
  id,
  documentId: 'doc',
  source: { type: 'agent', messageId: 'result-1' },
  semantics: 'assessment',
  target: { type: 'range', from, to },
  color: '',
  status: 'yellow',
  comment: '',
  resolvedRange: { from, to },
  ...extra,
});

const finding = (id: string, from: number, priority: 'high' | 'medium' | 'low', status: 'red' | 'yellow' | 'green', verdict: 'deviation' | 'fallback' | 'missing' = 'deviation') =>
  marker(id, from, from + 3, { status, position: { id: `p-${id}`, title: `Rule ${id}`, verdict, priority } });

describe('display records', () => {
  it('puts findings in order: red in the text, document level, yellow, green; by priority, then start', () => {
    const documentLevel = marker('doc-level', 0, 0, { status: 'red', target: { type: 'document', label: 'All' }, resolvedRange: undefined });
    const ordered = inFindingOrder([finding('g', 0, 'high', 'green'), finding('y-low', 5, 'low', 'yellow'), documentLevel, finding('y-high', 9, 'high', 'yellow'), finding('r2', 20, 'medium', 'red'), finding('r1', 12, 'medium', 'red')]);
    expect(ordered.map((entry) => entry.id)).toEqual(['r1', 'r2', 'doc-level', 'y-high', 'y-low', 'g']);
  });

  it('labels playbook records with their verdict, title, order and acceptance; only ranged markers give records', () => {
    const records = buildDisplayRecords(
      [finding('a', 10, 'low', 'yellow', 'fallback'), finding('b', 2, 'high', 'red', 'missing'), marker('unranged', 0, 0, { resolvedRange: undefined }), marker('plain', 4, 6, { status: 'green' })],
      (entry) => entry.id === 'a',
    );
    expect(records.map((record) => [record.id, record.verdictLabel, record.positionTitle, record.findingOrder, record.accepted])).toEqual([
      ['a', 'Fallback, accepted', 'Rule a', '2/2', true],
      ['b', 'Missing', 'Rule b', '1/2', false],
      ['plain', undefined, undefined, undefined, false],
    ]);
    expect(records[2]!.color).toBe('var(--signal-safe)');
    expect(displaySignature(records)).not.toBe(displaySignature(buildDisplayRecords([finding('a', 10, 'low', 'yellow', 'fallback')])));
  });
});

describe('gutter layout', () => {
  const text = 'Line one here\nLine two here\n\n| a | b |\n| - | - |\n| x | y |\n| z | w |\n';
  const created = EditorState.create({ doc: text, extensions: [markdownLanguage()] });
  // A busy machine may leave the first parse short; the next state takes the finished tree, as the editor's would.
  ensureSyntaxTree(created, text.length, 10_000);
  const state = created.update({}).state;
  const tableRow = text.indexOf('| x');

  it('groups by line, clusters past three, moves table rows to the table, and skips statusless assessments', () => {
    const records = buildDisplayRecords([
      marker('one', 0, 4),
      ...['t1', 't2', 't3'].map((id, index) => marker(id, tableRow + index * 2, tableRow + index * 2 + 1)),
      marker('t4', text.indexOf('| z'), text.indexOf('| z') + 3, { semantics: 'annotation', status: undefined, color: '#f00' }),
      marker('no-status', 14, 18, { status: undefined }),
    ]);
    const layout = gutterLayout(state, records);
    expect(layout.lines.map((line) => [line.lineFrom, line.records.map((record) => record.id)])).toEqual([
      [0, ['one']],
      [text.indexOf('| a'), ['t1', 't2', 't3', 't4']],
    ]);
    expect(layout.cells).toBe(3);
    const dots = lineDots(layout.lines[1]!.records);
    expect([dots.dots.map((record) => record.id), dots.clustered]).toEqual([['t1', 't2'], 2]);
    expect(lineDots(layout.lines[1]!.records.slice(0, 3)).clustered).toBe(0);
    expect(gutterLayout(state, buildDisplayRecords([marker('one', 0, 4), marker('two', 14, 18)])).cells).toBe(1);
  });
});
