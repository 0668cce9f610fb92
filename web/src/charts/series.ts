// The series of a chart: the slices of a pie (a slice fed by exactly one `$name` names that
// variable), the bar and line rows of an xychart. A series is keyed by its variable, else its label.

import { chartKind } from './chartKind';

export interface Series {
  readonly label: string | null;
  readonly variable: string | null;
}

const PIE_SLICE = /^\s*"((?:[^"\\]|\\.)*)"\s*:\s*([+-]?(?:\d|\$[\p{L}_]).*)$/u;
const XY_SERIES = /^\s*(?:bar|line)(?![\p{L}\p{N}_-])\s*(?:"((?:[^"\\]|\\.)*)")?\s*\[/u;
const LONE_NAME = /^\$[\p{L}_][\p{L}\p{N}_]*$/u;

const unescape = (text: string) => text.replace(/\\(.)/g, '$1');

export function chartSeries(code: string): Series[] {
  const kind = chartKind(code);
  if (kind === null) return [];
  const series: Series[] = [];
  for (const line of code.split('\n')) {
    if (kind === 'pie') {
      const slice = PIE_SLICE.exec(line);
      if (slice === null) continue;
      const value = slice[2]!.replace(/%%.*$/, '').trim();
      series.push({ label: unescape(slice[1]!), variable: LONE_NAME.test(value) ? value : null });
    } else {
      const row = XY_SERIES.exec(line);
      if (row !== null) series.push({ label: row[1] === undefined ? null : unescape(row[1]), variable: null });
    }
  }
  return series;
}

export function seriesKey(series: Series): string | null {
  if (series.variable !== null) return `var:${series.variable}`;
  if (series.label !== null) return `label:${series.label}`;
  return null;
}
