// Whether a traffic-light result reports clauses missing from the document: only when the input was
// the whole document can the model judge what is absent from it.

import type { OstrelResult, TrafficLightResult } from './types';

export type MissingClausesMode = 'off' | 'whole' | 'fragment' | 'sections';

const MAX_MISSING_CLAUSES = 20;

/** The mode the run asks for, or "off" for a recipe that does not look for missing clauses. */
export function missingClausesMode(flag: boolean | null | undefined, mode: MissingClausesMode): MissingClausesMode {
  return flag === true ? mode : 'off';
}

function withoutMissing(result: TrafficLightResult): TrafficLightResult {
  const { missingClauses: _clauses, missingCheck: _check, ...rest } = result;
  return rest;
}

export function applyMissingClausesMode(result: OstrelResult, mode: MissingClausesMode): OstrelResult {
  if (result.type !== 'traffic_light') return result;
  if (result.error !== undefined || mode === 'off') return withoutMissing(result);
  const rest = withoutMissing(result);
  switch (mode) {
    case 'whole':
      if (result.missingCheck === 'skipped_sections') return { ...rest, missingCheck: 'skipped_sections' };
      return { ...rest, missingClauses: (result.missingClauses ?? []).slice(0, MAX_MISSING_CLAUSES), missingCheck: 'done' };
    case 'fragment':
      return { ...rest, missingCheck: 'skipped_fragment' };
    case 'sections':
      return { ...rest, missingCheck: 'skipped_sections' };
  }
}
