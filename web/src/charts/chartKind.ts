// The kind of chart a diagram text draws, read from its first meaningful line: a pie, an xychart,
// or none; and whether it is a gantt chart, whose durations keep their unit after a variable.

import { firstMeaningfulLine } from '../editor/diagrams/diagramText';

export type ChartKind = 'pie' | 'xychart';

export function chartKind(code: string): ChartKind | null {
  const first = firstMeaningfulLine(code);
  if (/^pie(?![\p{L}\p{N}_-])/u.test(first)) return 'pie';
  if (first.startsWith('xychart-beta')) return 'xychart';
  return null;
}

export function isGantt(code: string): boolean {
  return /^gantt(?![\p{L}\p{N}_-])/u.test(firstMeaningfulLine(code));
}
