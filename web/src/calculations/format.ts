// How values are written: for display in the webview's locale, and as plain decimal text for
// diagram code.

import { isPercent, type Outcome, type Value } from './values';

let formatter: Intl.NumberFormat | null = null;

/** A number in the default locale with at most 6 fraction digits; negative zero (also after rounding) as 0. */
export function formatNumberForDisplay(value: number): string {
  formatter ??= new Intl.NumberFormat(undefined, { maximumFractionDigits: 6 });
  const text = formatter.format(value);
  return /^[-\u2212]0(?:[^0-9]0*)?$/.test(text) ? formatter.format(0) : text;
}

export function formatValue(value: Value): string {
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  if (isPercent(value)) return `${formatNumberForDisplay(value.percent)}%`;
  return formatNumberForDisplay(value);
}

/** A number as diagram code: null when not finite or when its text would need an exponent. */
export function formatNumberForDiagram(value: number): string | null {
  if (!Number.isFinite(value)) return null;
  const rounded = Math.abs(value) < 1e9 ? Math.round(value * 1e6) / 1e6 : value;
  const text = String(Object.is(rounded, -0) ? 0 : rounded);
  return /e/i.test(text) ? null : text;
}

export interface LineResult {
  readonly text: string;
  readonly isError: boolean;
}

/** What a line shows: an error's label, a value's text, nothing for a line without outcome. */
export function lineResult(outcome: Outcome | undefined): LineResult | null {
  if (outcome === undefined) return null;
  if (outcome.error !== null) return { text: outcome.error.label, isError: true };
  return { text: formatValue(outcome.value), isError: false };
}
