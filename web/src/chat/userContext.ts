// The user context sent with a chat message: where the user is in the document (selection, caret,
// view), what the document's markers say in short, and where a pending plan stands.
//
// The editor counts offsets in UTF-16 code units; the back end counts characters (code points).
// Offsets going out are converted here, and range targets coming back are converted by
// `codePointToUtf16`.

import type { UserContextSnapshot } from '../stores/userContextStore';
import type { Marker } from '../markers/api';
import type { ChatEntry } from './types';

/** The number of code points in the first `offset` UTF-16 units of `text`. */
export function utf16ToCodePoint(text: string, offset: number): number {
  return Array.from(text.slice(0, Math.max(offset, 0))).length;
}

/** The UTF-16 offset of the `offset`-th code point of `text` (its length past the end). */
export function codePointToUtf16(text: string, offset: number): number {
  let units = 0;
  for (let count = 0; count < offset && units < text.length; count += 1) {
    const point = text.codePointAt(units)!;
    units += point > 0xffff ? 2 : 1;
  }
  return units;
}

export interface MarkersDigest {
  assessments?: { red: number; yellow: number; green: number; red_comments: string[] };
  annotations?: { count: number; colors: string[] };
}

export const DIGEST_JSON_LIMIT = 600;
const RED_COMMENT_LIMIT = 80;
const MAX_RED_COMMENTS = 3;
const MAX_ANNOTATION_COLORS = 6;

function cutComment(comment: string): string {
  const trimmed = comment.trim();
  if ([...trimmed].length <= RED_COMMENT_LIMIT) return trimmed;
  return `${[...trimmed].slice(0, RED_COMMENT_LIMIT - 1).join('').trimEnd()}…`;
}

/** The document's markers in short; none when no marker has a place. */
export function markersDigest(markers: readonly Marker[]): MarkersDigest | null {
  const counted = markers.filter((marker) => marker.resolvedRange !== undefined || marker.target.type === 'document');
  if (counted.length === 0) return null;
  const digest: MarkersDigest = {};
  const assessments = counted.filter((marker) => marker.semantics === 'assessment');
  const counts = { red: 0, yellow: 0, green: 0 };
  for (const marker of assessments) if (marker.status !== undefined) counts[marker.status] += 1;
  if (counts.red + counts.yellow + counts.green > 0) {
    const comments = assessments
      .filter((marker) => marker.status === 'red' && marker.position === undefined && marker.comment.trim() !== '')
      .map((marker) => cutComment(marker.comment))
      .sort((a, b) => a.length - b.length || (a < b ? -1 : a > b ? 1 : 0))
      .slice(0, MAX_RED_COMMENTS);
    digest.assessments = { ...counts, red_comments: comments };
  }
  const annotations = counted.filter((marker) => marker.semantics === 'annotation');
  if (annotations.length > 0) {
    const colors: string[] = [];
    for (const marker of annotations) if (!colors.includes(marker.color) && colors.length < MAX_ANNOTATION_COLORS) colors.push(marker.color);
    digest.annotations = { count: annotations.length, colors };
  }
  while (JSON.stringify(digest).length > DIGEST_JSON_LIMIT && (digest.assessments?.red_comments.length ?? 0) > 0) digest.assessments!.red_comments.pop();
  return digest;
}

export interface PendingPlanDigest {
  readonly title: string;
  readonly completed_steps: number;
  readonly total_steps: number;
}

/** Where the newest plan stands; none without one, or when it is empty or done. */
export function pendingPlanDigest(entries: readonly ChatEntry[]): PendingPlanDigest | null {
  const plan = [...entries].reverse().find((entry) => entry.messageType === 'plan_result')?.planResult;
  if (plan === undefined || plan.steps.length === 0) return null;
  if (plan.steps.every((step) => step.status === 'completed' || step.status === 'skipped')) return null;
  return {
    title: plan.title !== '' ? plan.title : 'untitled',
    completed_steps: plan.steps.filter((step) => step.status === 'completed').length,
    total_steps: plan.steps.length,
  };
}

const LINE_PREVIEW_LIMIT = 100;

export interface UserContext {
  selection?: { text: string; start_offset: number; end_offset: number; is_collapsed: boolean };
  viewport?: { scroll_percentage: number; section_display: string | null };
  focus?: { cursor_offset: number; line_preview: string };
  active_markers?: MarkersDigest;
  pending_plan?: PendingPlanDigest;
  captured_at: string;
}

/** The user context of a snapshot; `docText` is the editor's text of the turn's document, when at hand. */
export function buildUserContext(snapshot: UserContextSnapshot, docText: string | null, digest: MarkersDigest | null, plan: PendingPlanDigest | null): UserContext {
  const toChars = (offset: number) => (docText === null ? offset : utf16ToCodePoint(docText, offset));
  const context: UserContext = { captured_at: snapshot.timestamp };
  const { selection, viewport, cursorOffset } = snapshot;
  if (selection !== null) {
    context.selection = { text: selection.text, start_offset: toChars(selection.from), end_offset: toChars(selection.to), is_collapsed: selection.from === selection.to };
  }
  if (viewport !== null) context.viewport = { scroll_percentage: Math.round(viewport.scrollPercentage), section_display: viewport.sectionDisplay };
  if (cursorOffset !== null) {
    let preview = '';
    if (docText !== null) {
      const start = docText.lastIndexOf('\n', cursorOffset - 1) + 1;
      const next = docText.indexOf('\n', cursorOffset);
      preview = [...docText.slice(start, next < 0 ? docText.length : next)].slice(0, LINE_PREVIEW_LIMIT).join('');
    }
    context.focus = { cursor_offset: toChars(cursorOffset), line_preview: preview };
  }
  if (digest !== null) context.active_markers = digest;
  if (plan !== null) context.pending_plan = plan;
  // Keys in the order the back end documents them, the capture time last.
  const { captured_at: capturedAt, ...rest } = context;
  return { ...rest, captured_at: capturedAt };
}
