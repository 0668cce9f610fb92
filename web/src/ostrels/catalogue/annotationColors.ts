// The page's one table of highlight colours, shared by result highlights and the user's own, and
// the colour the user chose last (kept in local storage).

export interface AnnotationColor {
  readonly id: string;
  readonly name: string;
  readonly fill: string;
  readonly border: string;
}

export const ANNOTATION_COLORS: readonly AnnotationColor[] = [
  { id: 'red', name: 'Red', fill: 'rgba(239, 68, 68, 0.25)', border: '#ef4444' },
  { id: 'orange', name: 'Orange', fill: 'rgba(249, 115, 22, 0.25)', border: '#f97316' },
  { id: 'yellow', name: 'Yellow', fill: 'rgba(234, 179, 8, 0.25)', border: '#eab308' },
  { id: 'green', name: 'Green', fill: 'rgba(34, 197, 94, 0.25)', border: '#22c55e' },
  { id: 'teal', name: 'Teal', fill: 'rgba(20, 184, 166, 0.25)', border: '#14b8a6' },
  { id: 'blue', name: 'Blue', fill: 'rgba(59, 130, 246, 0.25)', border: '#3b82f6' },
  { id: 'purple', name: 'Purple', fill: 'rgba(139, 92, 246, 0.25)', border: '#8b5cf6' },
  { id: 'pink', name: 'Pink', fill: 'rgba(236, 72, 153, 0.25)', border: '#ec4899' },
  { id: 'gray', name: 'Gray', fill: 'rgba(107, 114, 128, 0.25)', border: '#6b7280' },
];

export const DEFAULT_ANNOTATION_COLOR_ID = 'yellow';
export const ANNOTATION_COLOR_KEY = 'ostrel-annotation-color';

/** An older highlight colour that now means the yellow of the table. */
const LEGACY_COLORS: Readonly<Record<string, string>> = { '#ffeb3b': '#eab308' };

const byId = (id: string) => ANNOTATION_COLORS.find((color) => color.id === id);

/** The colour of `id`; yellow for an unknown one. */
export function annotationColor(id: string | null | undefined): AnnotationColor {
  return (id !== null && id !== undefined ? byId(id) : undefined) ?? (byId(DEFAULT_ANNOTATION_COLOR_ID) as AnnotationColor);
}

function storage(): Pick<Storage, 'getItem' | 'setItem'> | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The colour the user chose last for a highlight. */
export function lastAnnotationColor(): AnnotationColor {
  let id: string | null = null;
  try {
    id = storage()?.getItem(ANNOTATION_COLOR_KEY) ?? null;
  } catch {
    id = null;
  }
  return annotationColor(id);
}

export function rememberAnnotationColor(id: string): void {
  try {
    storage()?.setItem(ANNOTATION_COLOR_KEY, id);
  } catch (error) {
    console.warn('[annotationColors] Failed to store the colour:', error);
  }
}

/** A colour text trimmed, lower-cased, with the legacy colour mapped. */
export function normalizeColor(text: string): string {
  const plain = text.trim().toLowerCase();
  return LEGACY_COLORS[plain] ?? plain;
}

/** The name of the table's colour whose border is `text`; else the normalised text. */
export function colorName(text: string): string {
  const plain = normalizeColor(text);
  return ANNOTATION_COLORS.find((color) => color.border === plain)?.name ?? plain;
}
