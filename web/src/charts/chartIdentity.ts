// The chart identity of a document: the series of every chart and one step (0 to 7) per series key,
// given in order of first appearance over all charts, so that a series keeps its colour across the
// document and a variable's name takes the colour of the series it feeds.

import { chartSeries, seriesKey, type Series } from './series';

export interface DiagramSource {
  readonly code: string;
  /** A fence inside a list or quote: its series keep their labels but drop their variables. */
  readonly nested: boolean;
}

export interface ChartIdentity {
  readonly charts: readonly (readonly Series[])[];
  readonly keySteps: ReadonlyMap<string, number>;
  readonly variableSteps: ReadonlyMap<string, number>;
}

export function chartIdentity(diagrams: readonly DiagramSource[]): ChartIdentity {
  const keySteps = new Map<string, number>();
  const variableSteps = new Map<string, number>();
  const charts = diagrams.map(({ code, nested }) => {
    const series = chartSeries(code);
    return nested ? series.map((one) => ({ label: one.label, variable: null })) : series;
  });
  for (const series of charts) {
    for (const one of series) {
      const key = seriesKey(one);
      if (key === null || keySteps.has(key)) continue;
      keySteps.set(key, keySteps.size % 8);
      if (one.variable !== null) variableSteps.set(one.variable, keySteps.get(key)!);
    }
  }
  return { charts, keySteps, variableSteps };
}

function sameMap(a: ReadonlyMap<string, number>, b: ReadonlyMap<string, number>): boolean {
  if (a.size !== b.size) return false;
  for (const [key, value] of a) if (b.get(key) !== value) return false;
  return true;
}

export function sameIdentity(a: ChartIdentity, b: ChartIdentity): boolean {
  return (
    sameMap(a.keySteps, b.keySteps) &&
    a.charts.length === b.charts.length &&
    a.charts.every((series, index) => {
      const other = b.charts[index]!;
      return series.length === other.length && series.every((one, at) => one.label === other[at]!.label && one.variable === other[at]!.variable);
    })
  );
}

/** The step of each series of one chart; null for a series that takes colour i modulo 8. */
export function seriesSteps(series: readonly Series[], keySteps: ReadonlyMap<string, number>): (number | null)[] {
  const keys = series.map(seriesKey);
  const steps: (number | null)[] = keys.map((key, index) => {
    if (key === null) return null;
    const known = keySteps.get(key);
    if (index >= 8) return known ?? null;
    return known ?? index % 8;
  });
  const used = new Set(steps.filter((step): step is number => step !== null));
  for (let index = 0; index < Math.min(series.length, 8); index += 1) {
    if (keys[index] !== null) continue;
    for (let offset = 0; offset < 8; offset += 1) {
      const step = (index + offset) % 8;
      if (used.has(step)) continue;
      steps[index] = step;
      used.add(step);
      break;
    }
  }
  return steps;
}

/** The colour of each series of one chart from the palette. */
export function seriesColours(series: readonly Series[], keySteps: ReadonlyMap<string, number>, palette: readonly string[]): string[] {
  return seriesSteps(series, keySteps).map((step, index) => palette[step ?? index % 8]!);
}
