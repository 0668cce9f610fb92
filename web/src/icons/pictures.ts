// Icon pictures as SVG documents in data URLs: drawn 24 × 24 on the view box "1 1 22 22" (cropped by
// one unit on every side), no fill, a black stroke of 1.833 with round caps and joins. Black strokes
// turn white in the dark theme through the icon filter token; a tinted icon masks the text colour.

import type { IconNode } from 'lucide';
import { ICON_PICTURES, type IconName } from './registry';

const cache = new Map<string, string>();

function escapeAttribute(value: string | number): string {
  return String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

/** The SVG markup of an icon node. */
export function iconSvg(node: IconNode): string {
  const children = node
    .map(([tag, attributes]) => {
      const attrs = Object.entries(attributes)
        .filter(([key]) => key !== 'key')
        .map(([key, value]) => `${key}="${escapeAttribute(value as string | number)}"`)
        .join(' ');
      return `<${tag} ${attrs}/>`;
    })
    .join('');
  return (
    '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="1 1 22 22" fill="none" ' +
    `stroke="black" stroke-width="1.833" stroke-linecap="round" stroke-linejoin="round">${children}</svg>`
  );
}

/** Whether `name` is in the registry. */
export function hasIcon(name: string): name is IconName {
  return Object.prototype.hasOwnProperty.call(ICON_PICTURES, name);
}

/** The picture of `name` as a data URL, or null for a name not in the registry. */
export function iconDataUrl(name: string): string | null {
  if (!hasIcon(name)) return null;
  let url = cache.get(name);
  if (url === undefined) {
    url = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(iconSvg(ICON_PICTURES[name]))}`;
    cache.set(name, url);
  }
  return url;
}
