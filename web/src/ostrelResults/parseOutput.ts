// Turning the raw text of a model answer into the typed result of the recipe's output type. The
// reading is tolerant: an answer that cannot be read becomes a result carrying an error text, except
// for playbook verdicts, which the back end produces and which are checked strictly.

import { AnswerParseError, isCutOff, parseJsonAnswer } from './cutOff';
import { parsePlaybookEnvelope } from './playbookEnvelope';
import {
  ANNOTATION_COLOR,
  type AnnotationItem,
  type AnnotationTarget,
  type AnnotationsResult,
  type Assessment,
  type MissingClause,
  type OstrelResult,
  type OutputType,
  type TrafficLightResult,
  type TrafficStatus,
} from './types';
import { unfence } from './unfence';
import { withoutPromptDelimiters } from './promptDelimiters';

export const TRAFFIC_LIGHT_CUT_OFF = "The assessment did not finish: the model's answer was cut off. Run it again, or try a different model.";
export const TRAFFIC_LIGHT_UNREADABLE = "Could not read the model's answer. Run it again, or try a different model.";
export const ANNOTATIONS_CUT_OFF = "The model's answer was cut off before it finished. Try again, or raise the output limit.";
export const ANNOTATIONS_UNREADABLE = "Could not read the model's answer. Try again, or try a different model.";

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => value !== null && typeof value === 'object' && !Array.isArray(value);
const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';
const STATUSES: readonly string[] = ['green', 'yellow', 'red'];

function asText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value === null || value === undefined) return '';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

function parseText(raw: string, input: string): OstrelResult {
  return { type: 'text', content: withoutPromptDelimiters(raw, input).trim() };
}

const BULLET = /^[-*•]\s*/;
const NUMBERED = /^\d+[.)]\s*/;

function parseList(raw: string): OstrelResult {
  let parsed: unknown;
  try {
    parsed = JSON.parse(unfence(raw));
  } catch {
    parsed = undefined;
  }
  const entries = Array.isArray(parsed) ? parsed : isObject(parsed) && Array.isArray(parsed.items) ? parsed.items : null;
  if (entries !== null) return { type: 'list', items: entries.map(asText).filter((item) => item !== '') };
  const items = raw
    .trim()
    .split(/\r?\n/)
    .map((line) => line.trimStart().replace(BULLET, '').replace(NUMBERED, '').trim())
    .filter((line) => line !== '');
  return { type: 'list', items };
}

function parseJson(raw: string): OstrelResult {
  try {
    return { type: 'json', data: JSON.parse(unfence(raw)) as unknown };
  } catch {
    return { type: 'json', data: raw.trim() };
  }
}

function readAssessment(entry: unknown): Assessment | null {
  if (!isObject(entry)) return null;
  const status = typeof entry.status === 'string' ? entry.status.toLowerCase() : '';
  if (!STATUSES.includes(status)) return null;
  const target = entry.target;
  if (!isObject(target) || !nonEmptyText(target.text)) return null;
  const type = target.type ?? 'pattern';
  if (type !== 'pattern' && type !== 'heading') return null;
  if (!nonEmptyText(entry.reason)) return null;
  return {
    status: status as TrafficStatus,
    target: { type, text: target.text },
    reason: entry.reason,
    ...(typeof entry.category === 'string' ? { category: entry.category } : {}),
    ...(typeof entry.severity === 'number' && Number.isFinite(entry.severity) ? { severity: Math.min(1, Math.max(0, entry.severity)) } : {}),
  };
}

function readMissingClauses(value: unknown): MissingClause[] {
  const clauses: MissingClause[] = [];
  for (const entry of value as unknown[]) {
    if (!isObject(entry) || typeof entry.clause !== 'string' || entry.clause.trim() === '') continue;
    clauses.push({ clause: entry.clause.trim(), reason: typeof entry.reason === 'string' ? entry.reason.trim() : '' });
  }
  return clauses;
}

function readTrafficLight(unfenced: string): TrafficLightResult {
  const value = parseJsonAnswer(unfenced);
  if (!isObject(value) || !('overall_status' in value || 'overall' in value || 'assessments' in value)) {
    throw new AnswerParseError('valid JSON but not a traffic_light object');
  }
  const overallRaw = value.overall_status ?? value.overall ?? 'yellow';
  const overallText = typeof overallRaw === 'string' ? overallRaw.toLowerCase() : '';
  const overall = (STATUSES.includes(overallText) ? overallText : 'yellow') as TrafficStatus;
  const entries = Array.isArray(value.assessments) ? value.assessments : [];
  const assessments = entries.map(readAssessment).filter((entry): entry is Assessment => entry !== null);
  if (entries.length > 0 && assessments.length === 0) throw new AnswerParseError('assessments present but none conformed to the schema');
  return {
    type: 'traffic_light',
    overall,
    summary: typeof value.summary === 'string' ? value.summary : '',
    assessments,
    ...(Array.isArray(value.missing_clauses) ? { missingClauses: readMissingClauses(value.missing_clauses) } : {}),
    ...(value.missing_check === 'skipped' ? { missingCheck: 'skipped_sections' as const } : {}),
  };
}

function parseTrafficLight(raw: string): OstrelResult {
  const unfenced = unfence(raw);
  try {
    return readTrafficLight(unfenced);
  } catch (error) {
    const message = isCutOff('traffic_light', raw, unfenced, error) ? TRAFFIC_LIGHT_CUT_OFF : TRAFFIC_LIGHT_UNREADABLE;
    return { type: 'traffic_light', overall: 'yellow', summary: message, assessments: [], error: message };
  }
}

function readAnnotationTarget(entry: Json): AnnotationTarget | null {
  const target = isObject(entry.target) ? entry.target : {};
  if (target.type === 'range' && typeof target.start_offset === 'number' && typeof target.end_offset === 'number') {
    return { type: 'range', start_offset: target.start_offset, end_offset: target.end_offset };
  }
  if (nonEmptyText(target.pattern)) {
    return {
      type: 'pattern',
      pattern: target.pattern,
      match_all: target.match_all === true || entry.match_all === true,
      ...(typeof (target.occurrence ?? entry.occurrence) === 'number' ? { occurrence: (target.occurrence ?? entry.occurrence) as number } : {}),
    };
  }
  if ((target.type === 'pattern' || target.type === 'heading') && nonEmptyText(target.text)) {
    return { type: 'pattern', pattern: target.text, match_all: false };
  }
  return null;
}

const targetKey = (target: AnnotationTarget) => (target.type === 'pattern' ? `p:${target.pattern}` : `r:${target.start_offset}-${target.end_offset}`);

function newId(): string {
  return globalThis.crypto.randomUUID();
}

function readAnnotations(unfenced: string): AnnotationsResult {
  const value = parseJsonAnswer(unfenced);
  const entries = Array.isArray(value)
    ? value
    : isObject(value) && Array.isArray(value.annotations)
      ? value.annotations
      : isObject(value) && Array.isArray(value.items)
        ? value.items
        : null;
  if (entries === null) throw new AnswerParseError('valid JSON but not an annotations result');
  const seen = new Set<string>();
  const items: AnnotationItem[] = [];
  for (const entry of entries as unknown[]) {
    if (!isObject(entry)) continue;
    const target = readAnnotationTarget(entry);
    if (target === null) continue;
    const key = targetKey(target);
    if (seen.has(key)) continue;
    seen.add(key);
    const note = typeof entry.note === 'string' ? entry.note : typeof entry.comment === 'string' ? entry.comment : '';
    items.push({ id: newId(), annotation_type: 'highlight', color: ANNOTATION_COLOR, note, target });
  }
  if (entries.length > 0 && items.length === 0) throw new AnswerParseError('annotations present but none conformed to the schema');
  return { type: 'annotations', items };
}

function parseAnnotations(raw: string): OstrelResult {
  const unfenced = unfence(raw);
  try {
    return readAnnotations(unfenced);
  } catch (error) {
    return { type: 'annotations', items: [], error: isCutOff('annotations', raw, unfenced, error) ? ANNOTATIONS_CUT_OFF : ANNOTATIONS_UNREADABLE };
  }
}

/**
 * The typed result of a model answer; throws only a `PlaybookEnvelopeError` for playbook verdicts.
 * `input` is the content the recipe ran on: a text answer framed by the prompt's delimiters loses
 * them unless the input was framed so itself.
 */
export function parseOstrelOutput(raw: string, outputType: OutputType, input = ''): OstrelResult {
  switch (outputType) {
    case 'text':
      return parseText(raw, input);
    case 'list':
      return parseList(raw);
    case 'json':
      return parseJson(raw);
    case 'traffic_light':
      return parseTrafficLight(raw);
    case 'annotations':
      return parseAnnotations(raw);
    case 'playbook_verdicts':
      return { type: 'playbook_verdicts', data: parsePlaybookEnvelope(raw) };
  }
}
