import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PlaybookMessageData } from '../../ostrelResults/resultMessage';
import type { VerdictEvidence, VerdictPosition } from '../../ostrelResults/types';
import { blockQuote, escapeHeading, escapeMarkdown, escapeTableCell } from './markdownEscape';
import { playbookReportMarkdown } from './report';
import { decisionFor, decisionProgress, positionVerdict, rowDecision, summarizePlaybookResult, type ExceptionsState } from './verdicts';

let evidenceNumber = 0;
function ev(verdict: VerdictEvidence['verdict'], verified: boolean, quote = 'the quoted passage', extra: Partial<VerdictEvidence> = {}): VerdictEvidence {
  evidenceNumber += 1;
  return { id: `ev_${evidenceNumber}`, verdict, quote, reason: `why ${evidenceNumber}`, target: { text: quote }, verified, section: null, ...extra };
}

function pos(id: string, outcome: VerdictPosition['outcome'], evidence: readonly VerdictEvidence[] = [], extra: Partial<VerdictPosition> = {}): VerdictPosition {
  return {
    id,
    findingId: `pos_${id}`,
    title: `Title ${id}`,
    required: true,
    priority: 'high',
    preferred: `Preferred ${id}`,
    acceptable: [],
    unacceptable: null,
    outcome,
    coverage: 'full',
    evidence,
    ...extra,
  };
}

function result(positions: readonly VerdictPosition[], dismissedFindingIds: readonly string[] = [], extra: Partial<PlaybookMessageData> = {}): PlaybookMessageData {
  return {
    playbook: { name: 'NDA playbook', file_name: 'nda.playbook.md', path: '/p/nda.playbook.md', hash: `sha256:${'ab'.repeat(32)}`, header: { agreement_type: null, our_side: null, governing_law: null } },
    documentHash: '0123456789abcdef',
    complete: true,
    dropped: 0,
    positions,
    dismissedFindingIds,
    ...extra,
  };
}

describe('position verdicts', () => {
  it.each([
    ['missing outcome', pos('a', 'missing'), 'missing'],
    ['not present outcome', pos('a', 'not_present'), 'not_present'],
    ['incomplete outcome', pos('a', 'incomplete', [ev('deviation', true)]), 'not_checked'],
    ['only an unverified deviation', pos('a', 'evidence', [ev('deviation', false)]), 'unverified'],
    ['verified fallback with a stronger unverified deviation', pos('a', 'evidence', [ev('fallback', true), ev('deviation', false)]), 'unverified'],
    ['verified deviation beside an unverified fallback', pos('a', 'evidence', [ev('deviation', true), ev('fallback', false)]), 'deviation'],
    ['strongest verified wins', pos('a', 'evidence', [ev('aligned', true), ev('fallback', true)]), 'fallback'],
    ['no evidence at all', pos('a', 'evidence'), 'unverified'],
  ] as const)('%s', (_name, position, expected) => {
    expect(positionVerdict(position)).toBe(expected);
  });
});

describe('the summary of a result', () => {
  it('groups in the shown order, counts, and lists the in-text evidence', () => {
    const deviation = ev('deviation', true);
    const fallback = ev('fallback', true);
    const summary = summarizePlaybookResult(
      result([pos('f', 'evidence', [fallback]), pos('m', 'missing'), pos('d', 'evidence', [ev('aligned', true), deviation], { coverage: 'partial' }), pos('n', 'not_present')]),
    );
    expect(summary.groups.map((group) => group.verdict)).toEqual(['deviation', 'missing', 'fallback', 'not_present']);
    expect(summary.groups[0]?.rows[0]?.evidence).toBe(deviation);
    expect(summary.toDecide).toBe(2);
    expect(summary.partial).toBe(1);
    expect(summary.inText).toEqual([fallback.id, deviation.id]);
  });

  it('sets apart dismissed positions and recomputes a partly dismissed one', () => {
    const first = ev('deviation', true);
    const second = ev('fallback', true);
    const only = ev('deviation', true);
    const summary = summarizePlaybookResult(result([pos('a', 'evidence', [first, second]), pos('b', 'evidence', [only]), pos('c', 'missing')], [first.id, only.id, 'pos_c']));
    expect(summary.dismissed.map((item) => [item.position.id, item.verdict])).toEqual([
      ['b', 'deviation'],
      ['c', 'missing'],
    ]);
    expect(summary.groups).toHaveLength(1);
    expect(summary.groups[0]).toMatchObject({ verdict: 'fallback', rows: [{ partlyDismissed: true, inTextIds: [second.id] }] });
  });
});

describe('decisions', () => {
  const state = (exceptions: ExceptionsState['exceptions'], trusted = true): ExceptionsState => ({ document_id: 'doc1', trusted, hash: 'h', exceptions });
  const base = { document: 'doc1', playbook: 'nda.playbook.md', position: 'a', date: '2026-12-01' };

  it.each([
    ['nothing read', null, 'a', 'text', { state: 'open' }],
    ['no exception for the position', state([{ ...base, position: 'b', accepted_text: 'text' }]), 'a', 'text', { state: 'open' }],
    ['only another document', state([{ ...base, document: 'doc2', accepted_text: 'text' }]), 'a', 'text', { state: 'open', flag: 'other_document' }],
    ['not confirmed', state([{ ...base, accepted_text: 'text' }], false), 'a', 'text', { state: 'open', flag: 'unconfirmed' }],
    ['curly and straight quotes match', state([{ ...base, accepted_text: '  The \u201cParty\u201d  shall ' }]), 'a', 'The "Party" shall', { state: 'accepted' }],
    ['another wording', state([{ ...base, accepted_text: 'other' }]), 'a', 'text', { state: 'accepted_other_wording' }],
    ['missing clause accepted', state([{ ...base }]), 'a', null, { state: 'accepted' }],
    ['missing clause against a passage exception', state([{ ...base, accepted_text: 'x' }]), 'a', null, { state: 'accepted_other_wording' }],
  ] as const)('%s', (_name, exceptions, position, text, expected) => {
    expect(decisionFor(exceptions, 'nda.playbook.md', position, text)).toMatchObject(expected);
  });

  it('decides rows and counts the progress, dismissed deviations as decided', () => {
    const accepted = ev('deviation', true, 'accepted passage');
    const open = ev('deviation', true, 'open passage');
    const dismissed = ev('deviation', true, 'dismissed passage');
    const data = result([pos('a', 'evidence', [accepted]), pos('b', 'evidence', [accepted, open]), pos('c', 'evidence', [dismissed]), pos('m', 'missing'), pos('f', 'evidence', [ev('fallback', true)])], [dismissed.id]);
    const exceptions = state([
      { ...base, position: 'a', accepted_text: 'accepted passage' },
      { ...base, position: 'b', accepted_text: 'accepted passage' },
    ]);
    const summary = summarizePlaybookResult(data);
    const rows = summary.groups.flatMap((group) => group.rows);
    expect(rows.map((row) => rowDecision(row, exceptions, 'nda.playbook.md').state)).toEqual(['accepted', 'accepted_other_wording', 'open', 'open']);
    expect(decisionProgress(data, summary, exceptions)).toEqual({ decided: 2, total: 4 });
  });
});

describe('Markdown escaping', () => {
  it.each([
    ['white space collapses', '  a \n\t b  ', 'a b'],
    ['emphasis and code', '*bold* `code` ~x~ <b>', '\\*bold\\* \\`code\\` \\~x\\~ \\<b>'],
    ['backslash before punctuation doubles', 'a\\*b c\\d', 'a\\\\\\*b c\\d'],
    ['entity ampersand only', 'A & B &amp; &#169;', 'A & B \\&amp; \\&#169;'],
    ['link opening', '[x](http://e)', '[x\\](http://e)'],
    ['underscores between word characters stay', 'snake_case _lead x _ y', 'snake_case \\_lead x _ y'],
  ])('%s', (_name, text, expected) => {
    expect(escapeMarkdown(text)).toBe(expected);
  });

  it('escapes cells, headings and block-quote openings', () => {
    expect(escapeTableCell('a | b')).toBe('a \\| b');
    expect(escapeHeading('Term ##')).toBe('Term \\#\\#');
    expect(blockQuote('# heading')).toEqual(['> \\# heading']);
    expect(blockQuote('- item')).toEqual(['> \\- item']);
    expect(blockQuote('12. point')).toEqual(['> 12\\. point']);
    expect(blockQuote('3) point')).toEqual(['> 3\\) point']);
  });
});

describe('the report', () => {
  beforeEach(() => vi.spyOn(console, 'warn').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it('holds the details, the groups with decisions and evidence, the dismissed positions and the closing lines', () => {
    const deviation = ev('deviation', true, 'Liability is *unlimited*', { section: { title: 'Liability', anchor: 'liability' } });
    const unverified = ev('fallback', false, '1. Term | two years');
    const gone = ev('deviation', true, 'gone');
    const data = result(
      [pos('cap', 'evidence', [deviation, unverified], { title: 'Liability cap #' }), pos('law', 'missing', [], { coverage: 'partial' }), pos('x', 'evidence', [gone])],
      [gone.id],
      { mode: 'local', modelName: 'Tiny', dropped: 2 },
    );
    const exceptions: ExceptionsState = { document_id: 'doc1', trusted: true, hash: 'h', exceptions: [{ document: 'doc1', playbook: 'nda.playbook.md', position: 'law', date: '2026-12-02', note: 'agreed by phone' }] };
    const markdown = playbookReportMarkdown({ result: data, checkedAt: new Date('2026-12-15T10:05:00Z'), documentLabel: 'Contract.md', exceptions, staleness: 'not_open' });
    const lines = markdown.split('\n');
    expect(lines[0]).toBe('# Playbook check: Contract.md');
    expect(lines).toContain(`| Playbook | NDA playbook (nda.playbook.md, ${'ab'.repeat(6)}) |`);
    expect(lines).toContain('| Mode | Local, Tiny |');
    expect(lines).toContain('| Document | 0123456789ab |');
    expect(lines).toContain('| Positions | 3: Deviation 1, Missing 1, Dismissed 1 |');
    expect(lines).toContain('| To decide | 2 |');
    expect(lines).toContain('| Decided | 2 of 3 |');
    expect(lines).toContain('| Discarded | 2 findings from the model were not usable |');
    expect(lines.find((line) => line.startsWith('| Checked |'))).toMatch(/^\| Checked \| 15 Dec 2026, \d\d:\d\d \S+ \|$/);
    expect(markdown).toContain('### Liability cap \\#\n\n- Verdict: Deviation\n- Preferred: Preferred cap\n- Decision: Open');
    expect(markdown).toContain('> Liability is \\*unlimited\\*\n\nDeviation: why');
    expect(markdown).toContain('\n\nIn Liability');
    expect(markdown).toContain('> 1\\. Term | two years\n\nFallback (quote not found in the document): why');
    expect(markdown).toContain('- Decision: Accepted for this contract on 2026-12-02: agreed by phone\n- Coverage: some sections covering this position were not checked\n\nNo clause for this position was found in the document.');
    expect(markdown).toContain('## Dismissed (1)\n\n### Title x\n\n- Decision: Dismissed');
    expect(markdown.trimEnd().endsWith('---\n\nAI-assisted check. Verify before relying on it.\n\nThe document was not open, so this report does not say whether it changed since this check.')).toBe(true);
  });

  it.each([
    ['changed', 'The document changed since this check.'],
    ['unchanged', 'AI-assisted check. Verify before relying on it.'],
  ] as const)('ends for a document that is %s', (staleness, last) => {
    const markdown = playbookReportMarkdown({ result: result([pos('a', 'not_present')], [], { mode: 'cloud', dropped: 1 }), checkedAt: new Date(), documentLabel: 'C', exceptions: null, staleness });
    expect(markdown.trimEnd().split('\n').at(-1)).toBe(last);
    expect(markdown).toContain('| Mode | Cloud |');
    expect(markdown).toContain('| Discarded | 1 finding from the model was not usable |');
    expect(markdown).not.toContain('| Decided |');
  });
});
