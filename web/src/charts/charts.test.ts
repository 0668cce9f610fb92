import { describe, expect, it } from 'vitest';
import { calculateDocument } from '../calculations/api';
import { applyChartColours } from './applyColours';
import { chartIdentity, seriesColours, seriesSteps } from './chartIdentity';
import { chartKind } from './chartKind';
import { documentSeed, stringHash } from './hash';
import { chartPalette, oklchToLinearSrgb, wheelHue } from './palette';
import { chartSeries } from './series';
import { substitute } from './substitute';
import { chartTemplates } from './templates';
import { variableColour } from './variableHue';

describe('seed hash and palette', () => {
  it.each([
    ['unknown', 5381, 2861742789],
    ['doc_0123456789ab', 5381, 1303355316],
    ['$rent', 33, 3537639167],
    ['', 77, 170770769],
  ])('hashes %j from %i', (text, start, expected) => {
    expect(stringHash(text, start)).toBe(expected);
  });

  it('seeds a document by its id, else its path, else "unknown"', () => {
    expect([documentSeed('doc_0123456789ab'), documentSeed(null, null), documentSeed(null, 'unknown')]).toEqual([196, 169, 169]);
  });

  it('skips the hues 190 to 260 on the wheel', () => {
    expect([wheelHue(0), wheelHue(189), wheelHue(190), wheelHue(289), wheelHue(290), wheelHue(-1)]).toEqual([0, 189, 260, 359, 0, 359]);
  });

  it.each([
    [0, 'light', ['#6f61af', '#5e2361', '#a64d68', '#712000', '#956300', '#424300', '#358144', '#004b43']],
    [0, 'dark', ['#bcb2ff', '#ae6eb0', '#fe9cb7', '#c66d51', '#ebb25f', '#8c902c', '#87d391', '#0c9e90']],
    [169, 'light', ['#7f6f00', '#224c00', '#068267', '#33357d', '#88579f', '#6b1d48', '#a94f48', '#5e3401']],
  ] as const)('gives the palette of seed %i, %s', (seed, scheme, expected) => {
    expect(chartPalette(seed, scheme)).toEqual(expected);
    expect(chartPalette(seed, scheme)).toBe(chartPalette(seed + 0.2, scheme));
  });

  it('keeps every colour of every seed inside sRGB after lowering the chroma', () => {
    for (let seed = 0; seed < 290; seed += 1) {
      for (const scheme of ['light', 'dark'] as const) {
        for (const colour of chartPalette(seed, scheme)) expect(colour).toMatch(/^#[0-9a-f]{6}$/);
      }
    }
    // The loop is what brings an out-of-gamut colour in: a strong chroma is out at first.
    expect(oklchToLinearSrgb(0.8, 0.3, 30).some((channel) => channel > 1.0005 || channel < -0.0005)).toBe(true);
  });

  it('gives a series variable the hue of its step and others a hashed hue', () => {
    expect(variableColour('$rent', 0, 2)).toEqual({ hue: Math.floor(wheelHue(220 + 2 * 36.25)), chromaOffset: 0 });
    const own = variableColour('$rent', 0);
    const bucket = 3280550572 % 12;
    const jitter = (3537639167 % 9) - 4;
    expect(own).toEqual({ hue: wheelHue(Math.round((bucket * 290) / 12 + 290 / 24 + jitter) % 290), chromaOffset: ((1152798427 % 3) - 2) * 0.02 });
  });
});

describe('series and steps', () => {
  it('reads the kind and series of pies and xycharts', () => {
    const pie = '---\nconfig: {}\n---\n%%{init: {}}%%\n%% note\npie title Rent\n  "Rent \\"flat\\"" : $rent %% monthly\n  "Food" : 120\n  "Mixed" : $a + 1\n  not a slice';
    expect(chartKind(pie)).toBe('pie');
    expect(chartSeries(pie)).toEqual([
      { label: 'Rent "flat"', variable: '$rent' },
      { label: 'Food', variable: null },
      { label: 'Mixed', variable: null },
    ]);
    const xy = 'xychart-beta\n  bar [1, 2]\n  line "Trend" [3, 4]\n  bar [5]';
    expect(chartSeries(xy)).toEqual([{ label: null, variable: null }, { label: 'Trend', variable: null }, { label: null, variable: null }]);
    expect([chartKind('pie2'), chartKind('flowchart TD'), chartKind('')]).toEqual([null, null, null]);
  });

  it('gives a variable one step across charts and wraps the ninth key to step 0', () => {
    const slices = (names: string[]) => `pie\n${names.map((name) => `  "${name}" : 1`).join('\n')}`;
    const identity = chartIdentity([
      { code: 'pie\n  "Rent" : $rent\n  "A" : 1', nested: false },
      { code: slices(['B', 'C', 'D', 'E', 'F', 'G', 'H']), nested: false },
      { code: 'pie\n  "Other" : 2\n  "Rent again" : $rent', nested: false },
    ]);
    expect(identity.variableSteps.get('$rent')).toBe(0);
    expect(identity.keySteps.get('label:H')).toBe(0);
    expect(seriesSteps(identity.charts[2]!, identity.keySteps)).toEqual([1, 0]);
    const nested = chartIdentity([{ code: 'pie\n  "Rent" : $rent', nested: true }]);
    expect(nested.variableSteps.size).toBe(0);
    expect(nested.keySteps.has('label:Rent')).toBe(true);
  });

  it('gives untitled xychart rows steps no keyed row of the chart uses', () => {
    const code = 'xychart-beta\n  bar [1]\n  bar [2]\n  line "Trend" [3]';
    const identity = chartIdentity([{ code, nested: false }]);
    const steps = seriesSteps(identity.charts[0]!, identity.keySteps);
    expect(steps).toEqual([1, 2, 0]);
    expect(new Set(seriesColours(identity.charts[0]!, identity.keySteps, chartPalette(0, 'light'))).size).toBe(3);
  });

  it('leaves series past the eighth without a key uncoloured by step', () => {
    const code = `xychart-beta\n${Array.from({ length: 10 }, () => '  bar [1]').join('\n')}`;
    const identity = chartIdentity([{ code, nested: false }]);
    expect(seriesSteps(identity.charts[0]!, identity.keySteps)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, null, null]);
  });
});

describe('applying colours', () => {
  const colours = ['#111111', '#222222'];
  it.each([
    ['a pie gets pie1, pie2', 'pie\n  "A" : 1', `%%{init: {"themeVariables":{"pie1":"#111111","pie2":"#222222"}}}%%\npie\n  "A" : 1`],
    ['an xychart gets its plot palette', 'xychart-beta\n  bar [1]', `%%{init: {"themeVariables":{"xyChart":{"plotColorPalette":"#111111,#222222"}}}}%%\nxychart-beta\n  bar [1]`],
    ['the line goes after the front matter', '---\ntitle: T\n---\npie', `---\ntitle: T\n---\n%%{init: {"themeVariables":{"pie1":"#111111","pie2":"#222222"}}}%%\npie`],
    ['front matter with its own theme variables is kept', '---\nconfig:\n  themeVariables: {}\n---\npie', '---\nconfig:\n  themeVariables: {}\n---\npie'],
    ['a diagram that is no chart is kept', 'flowchart TD\n  A --> B', 'flowchart TD\n  A --> B'],
  ])('%s', (_name, code, expected) => {
    expect(applyChartColours(code, colours)).toBe(expected);
  });

  it('writes nothing for colours that are not #rrggbb', () => {
    expect(applyChartColours('pie', ['red'])).toBe('pie');
    expect(applyChartColours('pie', null)).toBe('pie');
  });
});

describe('substitution', () => {
  const result = calculateDocument(
    ['$rent = 1200', '$share = 10%', '$days = 5', '$big = 10^25', '$bad = 1 / 0', '$c1 = $c2', '$c2 = $c1', '$flag = 2 > 1'].join('\n'),
  ).variables;
  it.each([
    ['a number', 'pie\n  "Rent" : $rent', 'pie\n  "Rent" : 1200', null],
    ['names in quotes, comments and directives stay', '%%{init: {"x": "$rent"}}%%\npie\n  "$rent" : $rent %% $rent', '%%{init: {"x": "$rent"}}%%\npie\n  "$rent" : 1200 %% $rent', null],
    ['a percentage is not a number', 'pie\n  "A" : $share', 'pie\n  "A" : $share', '$share is not a number'],
    ['a boolean is not a number', 'pie\n  "A" : $flag', 'pie\n  "A" : $flag', '$flag is not a number'],
    ['out of range', 'pie\n  "A" : $big', 'pie\n  "A" : $big', '$big is out of range'],
    ['an error', 'pie\n  "A" : $bad', 'pie\n  "A" : $bad', '$bad has an error'],
    ['a cycle', 'pie\n  "A" : $c1', 'pie\n  "A" : $c1', '$c1 is part of a cycle'],
    ['an unknown name, and only the first problem', 'pie\n  "A" : $nope\n  "B" : $bad', 'pie\n  "A" : $nope\n  "B" : $bad', 'Unknown variable $nope'],
    ['a gantt duration keeps to its number', 'gantt\n  Task :a1, 2025-01-01, $days d\n  Next :after a1, $days  w', 'gantt\n  Task :a1, 2025-01-01, 5d\n  Next :after a1, 5w', null],
    ['outside gantt the space stays', 'pie\n  "A" : $days d', 'pie\n  "A" : 5 d', null],
  ])('%s', (_name, code, expected, error) => {
    const out = substitute(code, result);
    expect([out.code, out.error]).toEqual([expected, error]);
  });

  it('lists the names used in order of first use', () => {
    expect(substitute('pie\n  "A" : $days\n  "B" : $rent\n  "C" : $days', result).used).toEqual(['$days', '$rent']);
  });
});

describe('templates', () => {
  it('insert fences, the timeline with today\'s date', () => {
    expect(chartTemplates.map((template) => template.label)).toEqual(['Pie', 'Bar', 'Line', 'Timeline', 'Flow']);
    const timeline = chartTemplates[3]!.fence(new Date(2025, 0, 9));
    expect(timeline).toBe('```mermaid\ngantt\n  title Title\n  dateFormat YYYY-MM-DD\n  section Phase\n  Task :a1, 2025-01-09, 7d\n  Next task :after a1, 7d\n```');
    expect(chartTemplates[0]!.fence(new Date())).toBe('```mermaid\npie title Title\n  "First" : 1\n  "Second" : 1\n```');
  });
});
