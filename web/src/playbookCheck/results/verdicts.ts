// What a playbook result says per position: its verdict over the evidence, the positions grouped by
// verdict (dismissed ones set apart), and what the user decided for each finding given the
// document's playbook exceptions.

import { normalizeText } from '../../markers/api';
import type { PlaybookMessageData, EvidenceVerdict, VerdictEvidence, VerdictPosition } from '../../ostrelResults/api';

export type PositionVerdict = EvidenceVerdict | 'missing' | 'not_present' | 'unverified' | 'not_checked';

/** The groups in the order they are shown. */
export const VERDICT_ORDER: readonly PositionVerdict[] = ['deviation', 'missing', 'fallback', 'aligned', 'not_present', 'unverified', 'not_checked'];

export const VERDICT_LABELS: Readonly<Record<PositionVerdict, string>> = {
  deviation: 'Deviation',
  missing: 'Missing',
  fallback: 'Fallback',
  aligned: 'Aligned',
  not_present: 'Not present',
  unverified: 'Unverified',
  not_checked: 'Not checked',
};

export type VerdictColor = 'red' | 'yellow' | 'green' | null;

export const VERDICT_COLORS: Readonly<Record<PositionVerdict, VerdictColor>> = {
  deviation: 'red',
  missing: 'red',
  fallback: 'yellow',
  aligned: 'green',
  not_present: null,
  unverified: null,
  not_checked: null,
};

export const GROUP_NOTES: Partial<Record<PositionVerdict, string>> = {
  missing: 'Possible omissions: no clause for these was found.',
  unverified: 'Check these manually.',
  not_checked: 'A part of the document that covers these failed.',
};

export const REPORT_EXPLANATIONS: Partial<Record<PositionVerdict, string>> = {
  missing: 'No clause for this position was found in the document.',
  not_present: 'Not in the document. The playbook does not require this position.',
  not_checked: 'The part of the document that covers this could not be checked.',
};

const STRENGTH: Readonly<Record<EvidenceVerdict, number>> = { aligned: 0, fallback: 1, deviation: 2 };

function strongest(evidence: readonly VerdictEvidence[]): EvidenceVerdict | null {
  let best: EvidenceVerdict | null = null;
  for (const item of evidence) if (best === null || STRENGTH[item.verdict] > STRENGTH[best]) best = item.verdict;
  return best;
}

/** The verdict of a position over the evidence given (its own unless some of it was dismissed). */
export function positionVerdict(position: Pick<VerdictPosition, 'outcome' | 'evidence'>, evidence: readonly VerdictEvidence[] = position.evidence): PositionVerdict {
  if (position.outcome === 'missing') return 'missing';
  if (position.outcome === 'not_present') return 'not_present';
  if (position.outcome === 'incomplete') return 'not_checked';
  const verified = strongest(evidence.filter((item) => item.verified));
  const unverified = strongest(evidence.filter((item) => !item.verified));
  if (verified === null || (unverified !== null && STRENGTH[unverified] > STRENGTH[verified])) return 'unverified';
  return verified;
}

/** Evidence that marks the text: a verified deviation or fallback. */
export const isInText = (item: VerdictEvidence): boolean => item.verified && (item.verdict === 'deviation' || item.verdict === 'fallback');

export interface PositionRow {
  readonly position: VerdictPosition;
  readonly verdict: PositionVerdict;
  readonly evidence: VerdictEvidence | null;
  readonly inTextIds: readonly string[];
  readonly partlyDismissed: boolean;
}

export interface PlaybookGroup {
  readonly verdict: PositionVerdict;
  readonly rows: readonly PositionRow[];
}

export interface DismissedPosition {
  readonly position: VerdictPosition;
  /** The verdict the position had before anything of it was dismissed. */
  readonly verdict: PositionVerdict;
}

export interface PlaybookSummary {
  readonly groups: readonly PlaybookGroup[];
  readonly dismissed: readonly DismissedPosition[];
  readonly counts: Readonly<Record<PositionVerdict, number>>;
  readonly toDecide: number;
  readonly partial: number;
  readonly inText: readonly string[];
}

function representative(verdict: PositionVerdict, evidence: readonly VerdictEvidence[]): VerdictEvidence | null {
  if (verdict === 'deviation' || verdict === 'fallback' || verdict === 'aligned') return evidence.find((item) => item.verified && item.verdict === verdict) ?? null;
  if (verdict === 'unverified') {
    const unverified = evidence.filter((item) => !item.verified);
    const best = strongest(unverified);
    return unverified.find((item) => item.verdict === best) ?? null;
  }
  return null;
}

export function summarizePlaybookResult(result: Pick<PlaybookMessageData, 'positions' | 'dismissedFindingIds'>): PlaybookSummary {
  const dismissedIds = new Set(result.dismissedFindingIds ?? []);
  const rows: PositionRow[] = [];
  const dismissed: DismissedPosition[] = [];
  for (const position of result.positions) {
    const inText = position.evidence.filter(isInText);
    const positionDismissed = dismissedIds.has(position.findingId);
    if (positionDismissed || (inText.length > 0 && inText.every((item) => dismissedIds.has(item.id)))) {
      dismissed.push({ position, verdict: positionVerdict(position) });
      continue;
    }
    const kept = position.evidence.filter((item) => !dismissedIds.has(item.id));
    const verdict = positionVerdict(position, kept);
    rows.push({
      position,
      verdict,
      evidence: representative(verdict, kept),
      inTextIds: kept.filter(isInText).map((item) => item.id),
      partlyDismissed: kept.length < position.evidence.length,
    });
  }
  const counts = Object.fromEntries(VERDICT_ORDER.map((verdict) => [verdict, 0])) as Record<PositionVerdict, number>;
  for (const row of rows) counts[row.verdict] += 1;
  const groups = VERDICT_ORDER.map((verdict) => ({ verdict, rows: rows.filter((row) => row.verdict === verdict) })).filter((group) => group.rows.length > 0);
  return {
    groups,
    dismissed,
    counts,
    toDecide: counts.deviation + counts.missing,
    partial: rows.filter((row) => row.position.coverage === 'partial').length,
    inText: rows.flatMap((row) => row.inTextIds),
  };
}

// Decisions.

export interface PlaybookException {
  readonly document: string;
  readonly playbook: string;
  readonly position: string;
  readonly accepted_text?: string | null;
  readonly note?: string | null;
  readonly date?: string | null;
}

export interface ExceptionsState {
  readonly document_id?: string | null;
  readonly trusted: boolean;
  readonly hash: string;
  readonly exceptions: readonly PlaybookException[];
}

export type DecisionFlag = 'other_document' | 'unconfirmed';

export type Decision =
  | { readonly state: 'open'; readonly flag?: DecisionFlag }
  | { readonly state: 'accepted'; readonly exception: PlaybookException }
  | { readonly state: 'accepted_other_wording'; readonly exception: PlaybookException };

export const OPEN: Decision = Object.freeze({ state: 'open' });

const comparable = (text: string): string => normalizeText(text.trim()).text.trim();

/** The decision for a passage (or, with `text` null, a missing clause) of a position. */
export function decisionFor(exceptions: ExceptionsState | null | undefined, playbookFileName: string, positionId: string, text: string | null): Decision {
  if (exceptions === null || exceptions === undefined) return OPEN;
  const forPosition = exceptions.exceptions.filter((item) => item.playbook === playbookFileName && item.position === positionId);
  if (forPosition.length === 0) return OPEN;
  const own = forPosition.filter((item) => item.document === exceptions.document_id);
  if (own.length === 0) return { state: 'open', flag: 'other_document' };
  if (!exceptions.trusted) return { state: 'open', flag: 'unconfirmed' };
  const wanted = text === null ? null : comparable(text);
  const match = own.find((item) =>
    wanted === null ? item.accepted_text === undefined || item.accepted_text === null : typeof item.accepted_text === 'string' && comparable(item.accepted_text) === wanted,
  );
  if (match !== undefined) return { state: 'accepted', exception: match };
  return { state: 'accepted_other_wording', exception: own[0] as PlaybookException };
}

export function rowDecision(row: Pick<PositionRow, 'position' | 'verdict' | 'inTextIds'>, exceptions: ExceptionsState | null | undefined, playbookFileName: string): Decision {
  const { position } = row;
  if (row.verdict === 'missing') return decisionFor(exceptions, playbookFileName, position.id, null);
  const decisions = row.inTextIds
    .map((id) => position.evidence.find((item) => item.id === id))
    .filter((item): item is VerdictEvidence => item !== undefined)
    .map((item) => decisionFor(exceptions, playbookFileName, position.id, item.target.text !== '' ? item.target.text : item.quote));
  if (decisions.length === 0) return OPEN;
  if (decisions.every((decision) => decision.state === 'accepted')) return decisions[0] as Decision;
  return decisions.find((decision) => decision.state !== 'accepted' && !(decision.state === 'open' && decision.flag === undefined)) ?? OPEN;
}

export function decisionProgress(result: Pick<PlaybookMessageData, 'playbook'>, summary: PlaybookSummary, exceptions: ExceptionsState | null | undefined): { decided: number; total: number } {
  let decided = 0;
  let total = 0;
  for (const group of summary.groups) {
    if (group.verdict !== 'deviation' && group.verdict !== 'missing') continue;
    for (const row of group.rows) {
      total += 1;
      if (rowDecision(row, exceptions, result.playbook.file_name).state === 'accepted') decided += 1;
    }
  }
  for (const item of summary.dismissed) {
    if (item.verdict !== 'deviation' && item.verdict !== 'missing') continue;
    total += 1;
    decided += 1;
  }
  return { decided, total };
}
