// A playbook file as the back end inspects it, and the texts the dialog shows for it.

export interface PlaybookDiagnostic {
  readonly position_id: string | null;
  readonly kind: string;
  readonly field: string | null;
  readonly line: number | null;
}

export interface PlaybookPositionText {
  readonly id: string;
  readonly title: string;
  readonly required: boolean;
  readonly priority: 'high' | 'medium' | 'low';
  readonly preferred: string;
  readonly acceptable: readonly string[];
  readonly unacceptable: string | null;
  readonly model_wording: string | null;
  readonly note: string | null;
  readonly source: string | null;
}

export interface FieldChange {
  readonly field: string;
  readonly old: unknown;
  readonly new: unknown;
}

export interface PlaybookDiff {
  readonly name: { readonly old: string; readonly new: string } | null;
  readonly description: { readonly old: string; readonly new: string } | null;
  readonly header: readonly FieldChange[];
  readonly added: readonly { readonly id: string; readonly title: string; readonly index: number }[];
  readonly removed: readonly { readonly id: string; readonly title: string; readonly index: number }[];
  readonly moved: readonly { readonly id: string; readonly title: string; readonly from: number; readonly to: number }[];
  readonly changed: readonly { readonly id: string; readonly title: string; readonly fields: readonly FieldChange[] }[];
}

export type TrustState = 'approved' | 'changed' | 'unapproved';

export interface PlaybookInspection {
  readonly path: string;
  readonly file_name: string;
  readonly hash: string;
  readonly trust: { readonly state: TrustState };
  readonly playbook: {
    readonly name: string;
    readonly description: string;
    readonly header: { readonly agreement_type: string | null; readonly our_side: string | null; readonly governing_law: string | null };
    readonly positions: readonly PlaybookPositionText[];
    readonly errors: readonly PlaybookDiagnostic[];
    readonly warnings: readonly PlaybookDiagnostic[];
  };
  readonly diff: PlaybookDiff | null;
}

export const TRUST_LABELS: Readonly<Record<TrustState, string>> = { approved: 'Approved', changed: 'Changed', unapproved: 'Not approved' };

export const HEADER_LABELS = { agreement_type: 'Agreement type', our_side: 'Our side', governing_law: 'Governing law' } as const;

export const FIELD_LABELS: Readonly<Record<string, string>> = {
  title: 'Title',
  required: 'Required',
  priority: 'Priority',
  preferred: 'Preferred',
  acceptable: 'Acceptable',
  unacceptable: 'Unacceptable',
  model_wording: 'Model wording',
  note: 'Note',
  source: 'Source',
  id: 'Anchor',
  ...HEADER_LABELS,
};

export const PRIVATE_HINTS: Readonly<Record<string, string>> = { model_wording: 'Fix and Insert only', note: 'Only you', source: 'Only you' };

export const PRIORITY_LABELS = { high: 'High', medium: 'Medium', low: 'Low' } as const;

export const DOT_TITLES = {
  green: 'A clause like this is Aligned',
  yellow: 'A clause like this is a Fallback',
  red: 'A clause like this is a Deviation',
} as const;

export const positionCount = (count: number): string => (count === 1 ? '1 position' : `${count} positions`);

const DIAGNOSTIC_TEXTS: Readonly<Record<string, string>> = {
  missing_title: 'The file has no "# Playbook:" title',
  no_positions: 'The file has no positions ("## " headings)',
  missing_preferred: 'Position without a Preferred line',
  duplicate_field: 'Field given twice',
  limit_exceeded: 'Too long, or too many positions',
  markup_not_allowed: 'Formatting is not allowed in this field',
  invalid_value: 'Value not recognised',
  ignored_line: 'Line not recognised, skipped',
};

/** "Line 4 · Liability · Preferred: Field given twice", or the text alone without a place. */
export function diagnosticText(diagnostic: PlaybookDiagnostic, positions: readonly Pick<PlaybookPositionText, 'id' | 'title'>[]): string {
  const text = DIAGNOSTIC_TEXTS[diagnostic.kind] ?? diagnostic.kind;
  const place: string[] = [];
  if (diagnostic.line !== null) place.push(`Line ${diagnostic.line}`);
  if (diagnostic.position_id !== null) place.push(positions.find((position) => position.id === diagnostic.position_id)?.title ?? `#${diagnostic.position_id}`);
  if (diagnostic.field !== null) place.push(FIELD_LABELS[diagnostic.field] ?? diagnostic.field);
  return place.length === 0 ? text : `${place.join(' · ')}: ${text}`;
}

/** The action that replaces Run while the selected playbook is not approved. */
export function reviewActionLabel(inspection: PlaybookInspection): string {
  if (inspection.playbook.errors.length > 0) return 'Review playbook';
  if (inspection.trust.state === 'changed') return 'Review changes';
  return 'Review and approve';
}

export function reviewHint(inspection: PlaybookInspection): string {
  if (inspection.playbook.errors.length > 0) return 'This playbook has format errors.';
  if (inspection.trust.state === 'changed') return 'This playbook changed since you approved it.';
  return 'Review this playbook before the first check.';
}

export const HELP_ARTICLE = 'ai/playbook-check';
export const HELP_SECTIONS = {
  howItWorks: 'your-first-check',
  fileFormat: 'the-playbook-file',
  approval: 'approving-a-playbook',
  privacy: 'what-is-sent-to-the-model',
  decisions: 'decisions',
  limits: 'limits',
} as const;
