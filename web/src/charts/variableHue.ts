// The hue and chroma offset a variable name is coloured with: one of 12 buckets on the hue wheel,
// moved a little per name; a name that feeds a chart series takes its series colour's hue instead.

import { stringHash } from './hash';
import { stepHue, WHEEL, wheelHue } from './palette';

export interface NameColour {
  readonly hue: number;
  readonly chromaOffset: number;
}

export function variableColour(name: string, seed: number, seriesStep?: number): NameColour {
  if (seriesStep !== undefined) return { hue: stepHue(seed, seriesStep), chromaOffset: 0 };
  const bucket = stringHash(name, 5381) % 12;
  const jitter = (stringHash(name, 33) % 9) - 4;
  const position = Math.round((((bucket * WHEEL) / 12 + WHEEL / 24 + jitter + seed) % WHEEL + WHEEL) % WHEEL);
  return { hue: wheelHue(position), chromaOffset: ((stringHash(name, 77) % 3) - 2) * 0.02 };
}
