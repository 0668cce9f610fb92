// The sparkle: three filled stars that twinkle in turn (the animation lives in the base styles).

const BIG = 'M10 3.5l1.7 4.6 4.6 1.7-4.6 1.7L10 16.1l-1.7-4.6L3.7 9.8l4.6-1.7z';
const TOP = 'M18 2l.8 2.2L21 5l-2.2.8L18 8l-.8-2.2L15 5l2.2-.8z';
const BOTTOM = 'M18 14l.8 2.2 2.2.8-2.2.8L18 20l-.8-2.2L15 17l2.2-.8z';

export interface SparkleProps {
  readonly size?: number;
  readonly className?: string;
}

export function Sparkle({ size = 18, className }: SparkleProps) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="currentColor" aria-hidden="true" className={['sparkle-twinkle', className].filter(Boolean).join(' ')}>
      <path className="sparkle-star-big" d={BIG} />
      <path className="sparkle-star-top" d={TOP} />
      <path className="sparkle-star-bottom" d={BOTTOM} />
    </svg>
  );
}

/** The same picture as markup text, for places that are not components (editor widgets). */
export function sparkleMarkup(size = 18, twinkle = true): string {
  const cls = twinkle ? ' class="sparkle-twinkle"' : '';
  return (
    `<svg width="${size}" height="${size}" viewBox="0 0 24 24" fill="currentColor" aria-hidden="true"${cls}>` +
    `<path class="sparkle-star-big" d="${BIG}"/><path class="sparkle-star-top" d="${TOP}"/>` +
    `<path class="sparkle-star-bottom" d="${BOTTOM}"/></svg>`
  );
}
