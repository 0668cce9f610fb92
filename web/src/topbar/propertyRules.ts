// The rules of the document properties panel: tags, custom properties, memory constraints and the
// file details' formatting.

import { isValidCustomPropertyKey, RESERVED_FRONTMATTER_KEYS } from '../files/frontmatter';

export const CONSTRAINT_MAX_LENGTH = 200;
export const DESCRIPTION_SAVE_DELAY_MS = 500;

export const KEY_RESERVED = 'Reserved field — use the dedicated section above';
export const KEY_INVALID = 'Use letters, digits, _ or - (max 64 chars, must start with a letter or _)';
export const KEY_DUPLICATE = 'A property with this key already exists';

export type PropertyValue = string | readonly string[];

export interface DocumentProperty {
  readonly key: string;
  readonly value: PropertyValue;
}

/** The tags after adding `text` (trimmed, lower case); null when nothing is added. */
export function addTag(tags: readonly string[], text: string): string[] | null {
  const tag = text.trim().toLowerCase();
  if (tag === '' || tags.includes(tag)) return null;
  return [...tags, tag];
}

/** A typed property value: a list of its trimmed non-empty parts when it holds a comma, else the trimmed text. */
export function parsePropertyValue(text: string): PropertyValue {
  if (text.includes(',')) return text.split(',').map((part) => part.trim()).filter((part) => part !== '');
  return text.trim();
}

export function formatPropertyValue(value: PropertyValue): string {
  const text = typeof value === 'string' ? value : value.join(', ');
  return text === '' ? '(empty)' : text;
}

/** The message for a new property key, in the order the rules are tried; null when it is acceptable. */
export function propertyKeyError(key: string, existing: readonly DocumentProperty[]): string | null {
  const trimmed = key.trim();
  if (RESERVED_FRONTMATTER_KEYS.has(trimmed)) return KEY_RESERVED;
  if (!isValidCustomPropertyKey(trimmed)) return KEY_INVALID;
  if (existing.some((property) => property.key === trimmed)) return KEY_DUPLICATE;
  return null;
}

/** A date of the file details: numeric day, short month, numeric year, two-digit hour and minute. */
export function formatDetailDate(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '') return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return new Intl.DateTimeFormat('en', { day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' }).format(date);
}

export function formatWordCount(count: number | null | undefined): string {
  return typeof count === 'number' ? new Intl.NumberFormat('en').format(count) : '';
}
