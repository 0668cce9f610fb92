// The typed results an Ostrel run's model text becomes, one shape per output type.

export type OutputType = 'text' | 'list' | 'json' | 'traffic_light' | 'annotations' | 'playbook_verdicts';

export type TrafficStatus = 'green' | 'yellow' | 'red';

export interface AssessmentTarget {
  readonly type: 'pattern' | 'heading';
  readonly text: string;
}

export interface Assessment {
  readonly status: TrafficStatus;
  readonly target: AssessmentTarget;
  readonly reason: string;
  readonly category?: string;
  readonly severity?: number;
}

export interface MissingClause {
  readonly clause: string;
  readonly reason: string;
}

export type MissingCheck = 'done' | 'skipped_fragment' | 'skipped_sections';

export type RangeTarget = { readonly type: 'range'; readonly start_offset: number; readonly end_offset: number };
export type PatternTarget = { readonly type: 'pattern'; readonly pattern: string; readonly match_all: boolean; readonly occurrence?: number };
export type AnnotationTarget = RangeTarget | PatternTarget;

export interface AnnotationItem {
  readonly id: string;
  readonly annotation_type: 'highlight';
  readonly color: string;
  readonly note: string;
  readonly target: AnnotationTarget;
}

export interface TrafficLightResult {
  readonly type: 'traffic_light';
  readonly overall: TrafficStatus;
  readonly summary: string;
  readonly assessments: readonly Assessment[];
  readonly missingClauses?: readonly MissingClause[];
  readonly missingCheck?: MissingCheck;
  readonly error?: string;
}

export interface AnnotationsResult {
  readonly type: 'annotations';
  readonly items: readonly AnnotationItem[];
  readonly error?: string;
}

export type Priority = 'high' | 'medium' | 'low';
export type Outcome = 'evidence' | 'missing' | 'not_present' | 'incomplete';
export type Coverage = 'full' | 'partial';
export type EvidenceVerdict = 'aligned' | 'fallback' | 'deviation';

export interface PlaybookHeader {
  readonly agreement_type: string | null;
  readonly our_side: string | null;
  readonly governing_law: string | null;
}

export interface PlaybookInfo {
  readonly name: string;
  readonly file_name: string;
  readonly path: string;
  readonly hash: string;
  readonly header: PlaybookHeader;
}

export interface VerdictEvidence {
  readonly verdict: EvidenceVerdict;
  readonly quote: string;
  readonly reason: string;
  readonly id: string;
  /** The quote's place: the document's own wording and its occurrence once verified. */
  readonly target: { readonly text: string; readonly occurrence?: number };
  readonly verified: boolean;
  readonly section: { readonly title: string; readonly anchor: string } | null;
}

export interface VerdictPosition {
  readonly id: string;
  readonly title: string;
  readonly required: boolean;
  readonly priority: Priority;
  readonly preferred: string;
  readonly acceptable: readonly string[];
  readonly unacceptable: string | null;
  readonly outcome: Outcome;
  readonly coverage: Coverage;
  readonly evidence: readonly VerdictEvidence[];
  readonly findingId: string;
}

export interface PlaybookVerdictDocument {
  readonly playbook: PlaybookInfo;
  readonly documentHash: string;
  readonly complete: boolean;
  readonly dropped: number;
  readonly positions: readonly VerdictPosition[];
  readonly mode?: 'local' | 'cloud';
  readonly modelName?: string | null;
}

export type OstrelResult =
  | { readonly type: 'text'; readonly content: string }
  | { readonly type: 'list'; readonly items: readonly string[] }
  | { readonly type: 'json'; readonly data: unknown }
  | TrafficLightResult
  | AnnotationsResult
  | { readonly type: 'playbook_verdicts'; readonly data: PlaybookVerdictDocument };

/** The border colour of the blue annotation colour. */
export const ANNOTATION_COLOR = '#3b82f6';
