// The strict reading of the verdicts a Playbook Check run yields. The back end writes this JSON, so a
// value of the wrong shape is a fault worth reporting with the place where it went wrong, not
// something to guess around.

import type {
  Coverage,
  EvidenceVerdict,
  Outcome,
  PlaybookHeader,
  PlaybookInfo,
  PlaybookVerdictDocument,
  Priority,
  VerdictEvidence,
  VerdictPosition,
} from './types';

export class PlaybookEnvelopeError extends Error {
  readonly detail: string;

  constructor(detail: string) {
    super(`Playbook Check returned a result the app cannot read (${detail}).`);
    this.name = 'PlaybookEnvelopeError';
    this.detail = detail;
  }
}

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => value !== null && typeof value === 'object' && !Array.isArray(value);

function object(value: unknown, place: string): Json {
  if (!isObject(value)) throw new PlaybookEnvelopeError(`${place} is not an object`);
  return value;
}

function text(owner: Json, place: string, field: string): string {
  const value = owner[field];
  if (typeof value !== 'string') throw new PlaybookEnvelopeError(`${place}.${field} is not a string`);
  return value;
}

function nullableText(owner: Json, place: string, field: string): string | null {
  const value = owner[field];
  if (value === null || value === undefined) return null;
  if (typeof value !== 'string') throw new PlaybookEnvelopeError(`${place}.${field} is not a string`);
  return value;
}

function boolean(owner: Json, place: string, field: string): boolean {
  const value = owner[field];
  if (typeof value !== 'boolean') throw new PlaybookEnvelopeError(`${place}.${field} is not a boolean`);
  return value;
}

function oneOf<T extends string>(owner: Json, place: string, field: string, allowed: readonly T[]): T {
  const value = owner[field];
  if (typeof value !== 'string' || !(allowed as readonly string[]).includes(value)) {
    throw new PlaybookEnvelopeError(`${place}.${field} is not one of ${allowed.join(', ')}`);
  }
  return value as T;
}

function list(owner: Json, place: string, field: string): unknown[] {
  const value = owner[field];
  if (!Array.isArray(value)) throw new PlaybookEnvelopeError(`${place}.${field} is not a list`);
  return value;
}

const PRIORITIES: readonly Priority[] = ['high', 'medium', 'low'];
const OUTCOMES: readonly Outcome[] = ['evidence', 'missing', 'not_present', 'incomplete'];
const COVERAGES: readonly Coverage[] = ['full', 'partial'];
const VERDICTS: readonly EvidenceVerdict[] = ['aligned', 'fallback', 'deviation'];

function readPlaybook(result: Json): PlaybookInfo {
  const playbook = object(result.playbook, 'result.playbook');
  const name = text(playbook, 'playbook', 'name');
  const fileName = text(playbook, 'playbook', 'file_name');
  const path = text(playbook, 'playbook', 'path');
  const hash = text(playbook, 'playbook', 'hash');
  const headerValue = object(playbook.header, 'playbook.header');
  const header: PlaybookHeader = {
    agreement_type: nullableText(headerValue, 'playbook.header', 'agreement_type'),
    our_side: nullableText(headerValue, 'playbook.header', 'our_side'),
    governing_law: nullableText(headerValue, 'playbook.header', 'governing_law'),
  };
  return { name, file_name: fileName, path, hash, header };
}

/** Reads one position; `nextEvidenceId` numbers evidence across the whole document. */
function readPosition(value: unknown, index: number, nextEvidenceId: () => string): VerdictPosition {
  const place = `positions[${index}]`;
  const position = object(value, place);
  const id = text(position, place, 'id');
  const title = text(position, place, 'title');
  const required = boolean(position, place, 'required');
  const priority = oneOf(position, place, 'priority', PRIORITIES);
  const preferred = text(position, place, 'preferred');
  const acceptable = list(position, place, 'acceptable').map((entry, entryIndex) => {
    if (typeof entry !== 'string') throw new PlaybookEnvelopeError(`${place}.acceptable[${entryIndex}] is not a string`);
    return entry;
  });
  const unacceptable = nullableText(position, place, 'unacceptable');
  const outcome = oneOf(position, place, 'outcome', OUTCOMES);
  const coverage = oneOf(position, place, 'coverage', COVERAGES);
  const evidence = list(position, place, 'evidence').map((entry, entryIndex): VerdictEvidence => {
    const evidencePlace = `${place}.evidence[${entryIndex}]`;
    const item = object(entry, evidencePlace);
    const verdict = oneOf(item, evidencePlace, 'verdict', VERDICTS);
    const quote = text(item, evidencePlace, 'quote');
    const reason = text(item, evidencePlace, 'reason');
    return { verdict, quote, reason, id: nextEvidenceId(), target: { text: quote }, verified: false, section: null };
  });
  return { id, title, required, priority, preferred, acceptable, unacceptable, outcome, coverage, evidence, findingId: `pos_${id}` };
}

/** The verdict document of the envelope text, or a `PlaybookEnvelopeError` naming the first fault. */
export function parsePlaybookEnvelope(raw: string): PlaybookVerdictDocument {
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    throw new PlaybookEnvelopeError('not JSON');
  }
  const result = object(parsed, 'result');
  const playbook = readPlaybook(result);
  const documentHash = text(result, 'result', 'document_hash');
  const complete = boolean(result, 'result', 'complete');
  const dropped = result.dropped;
  if (typeof dropped !== 'number' || !Number.isInteger(dropped) || dropped < 0) throw new PlaybookEnvelopeError('result.dropped is not a count');
  let counter = 0;
  const nextEvidenceId = () => `ev_${counter++}`;
  const positions = list(result, 'result', 'positions').map((value, index) => readPosition(value, index, nextEvidenceId));
  return { playbook, documentHash, complete, dropped, positions };
}
