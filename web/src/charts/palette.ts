// The document's eight chart colours: evenly spaced on a hue wheel that skips the hues 190 to 260,
// alternating in lightness, converted from OKLCH to sRGB with the chroma lowered until the colour
// fits. Cached per scheme and seed.

export type Scheme = 'light' | 'dark';

export const WHEEL = 290;
export const STEP_WIDTH = WHEEL / 8;

/** A wheel position (any number) as a hue in degrees. */
export function wheelHue(position: number): number {
  const p = ((position % WHEEL) + WHEEL) % WHEEL;
  return p < 190 ? p : p + 70;
}

export function basePosition(seed: number): number {
  return (Math.round(seed) + 220) % WHEEL;
}

/** The linear sRGB channels of an OKLCH colour. */
export function oklchToLinearSrgb(lightness: number, chroma: number, hue: number): [number, number, number] {
  const radians = (hue * Math.PI) / 180;
  const a = chroma * Math.cos(radians);
  const b = chroma * Math.sin(radians);
  const l = (lightness + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (lightness - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (lightness - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return [
    4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
    -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
    -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s,
  ];
}

const inGamut = (channel: number) => channel >= -0.0005 && channel <= 1.0005;

function encode(channel: number): string {
  const c = Math.min(1, Math.max(0, channel));
  const srgb = c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055;
  return Math.round(srgb * 255).toString(16).padStart(2, '0');
}

/** `#rrggbb` of an OKLCH colour, its chroma lowered by 0.002 at a time until it lies in sRGB. */
export function oklchToHex(lightness: number, chroma: number, hue: number): string {
  let c = chroma;
  let rgb = oklchToLinearSrgb(lightness, c, hue);
  while (!rgb.every(inGamut) && c > 0) {
    c = Math.max(0, c - 0.002);
    rgb = oklchToLinearSrgb(lightness, c, hue);
  }
  return `#${rgb.map(encode).join('')}`;
}

const cache = new Map<string, readonly string[]>();

export function chartPalette(seed: number, scheme: Scheme): readonly string[] {
  const key = `${scheme}:${Math.round(seed)}`;
  const cached = cache.get(key);
  if (cached !== undefined) return cached;
  const base = basePosition(seed);
  const colours = Array.from({ length: 8 }, (_, index) => {
    const even = index % 2 === 0;
    const lightness = scheme === 'light' ? (even ? 0.54 : 0.37) : even ? 0.8 : 0.63;
    return oklchToHex(lightness, 0.12, wheelHue(base + index * STEP_WIDTH));
  });
  cache.set(key, colours);
  return colours;
}

/** The hue of a series step's colour, as a variable that feeds the series shows it. */
export function stepHue(seed: number, step: number): number {
  return Math.floor(wheelHue(basePosition(seed) + step * STEP_WIDTH));
}
