// One outline drawn in a layer: a box holding an SVG with a fill and a stroke path per shape. Where
// the box has a seam, the strokes are clipped by 1 px there so no border line runs between a text
// outline and the widget outline it meets; the fill is left whole.

import type { LayerMarker } from '@codemirror/view';
import type { Outline } from '../editor/rectOutline';

export type OutlineVariant = 'selection' | 'loading' | 'error';

const SVG = 'http://www.w3.org/2000/svg';
let clipCounter = 0;

export function outlineClass(variant: OutlineVariant, overWidget: boolean): string {
  const base = variant === 'selection' ? 'cm-ostrelSelection' : `cm-ostrelSelection cm-ostrelSelection--${variant}`;
  return overWidget ? `${base} cm-ostrelSelectionWidget` : base;
}

export class OutlineMarker implements LayerMarker {
  constructor(
    readonly outline: Outline,
    readonly variant: OutlineVariant,
    readonly overWidget: boolean,
  ) {}

  eq(other: LayerMarker): boolean {
    if (!(other instanceof OutlineMarker)) return false;
    const a = this.outline;
    const b = other.outline;
    return (
      this.variant === other.variant &&
      this.overWidget === other.overWidget &&
      a.left === b.left &&
      a.top === b.top &&
      a.width === b.width &&
      a.height === b.height &&
      a.seamTop === b.seamTop &&
      a.seamBottom === b.seamBottom &&
      a.paths.length === b.paths.length &&
      a.paths.every((path, index) => path === b.paths[index])
    );
  }

  /** Reuses the element of an outline with the same look and number of shapes: a drag changes only the geometry. */
  update(element: HTMLElement, previous: LayerMarker): boolean {
    if (!(previous instanceof OutlineMarker)) return false;
    const { outline } = this;
    const before = previous.outline;
    const sameLook = previous.variant === this.variant && previous.overWidget === this.overWidget;
    if (!sameLook || before.paths.length !== outline.paths.length || before.seamTop || before.seamBottom || outline.seamTop || outline.seamBottom) return false;
    Object.assign(element.style, { left: `${outline.left}px`, top: `${outline.top}px`, width: `${outline.width}px`, height: `${outline.height}px` });
    const svg = element.firstElementChild;
    if (svg === null) return false;
    svg.setAttribute('width', String(outline.width));
    svg.setAttribute('height', String(outline.height));
    const fills = svg.querySelectorAll(':scope > .cm-ostrelSelection-fill');
    const strokes = svg.querySelectorAll(':scope > g > .cm-ostrelSelection-stroke');
    outline.paths.forEach((d, index) => {
      fills[index]?.setAttribute('d', d);
      strokes[index]?.setAttribute('d', d);
    });
    return true;
  }

  draw(): HTMLElement {
    const { outline } = this;
    const element = document.createElement('div');
    element.className = outlineClass(this.variant, this.overWidget);
    Object.assign(element.style, { left: `${outline.left}px`, top: `${outline.top}px`, width: `${outline.width}px`, height: `${outline.height}px` });
    const svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('width', String(outline.width));
    svg.setAttribute('height', String(outline.height));
    const strokes = document.createElementNS(SVG, 'g');
    strokes.setAttribute('class', 'cm-ostrelSelection-strokes');
    if (outline.seamTop || outline.seamBottom) {
      clipCounter += 1;
      const id = `cm-ostrelSelection-clip-${clipCounter}`;
      const clip = document.createElementNS(SVG, 'clipPath');
      clip.setAttribute('id', id);
      const rect = document.createElementNS(SVG, 'rect');
      const top = outline.seamTop ? 1 : -2;
      const bottom = outline.seamBottom ? outline.height - 1 : outline.height + 2;
      rect.setAttribute('x', '-2');
      rect.setAttribute('y', String(top));
      rect.setAttribute('width', String(outline.width + 4));
      rect.setAttribute('height', String(Math.max(0, bottom - top)));
      clip.appendChild(rect);
      svg.appendChild(clip);
      strokes.setAttribute('clip-path', `url(#${id})`);
    }
    for (const d of outline.paths) {
      const fill = document.createElementNS(SVG, 'path');
      fill.setAttribute('class', 'cm-ostrelSelection-fill');
      fill.setAttribute('d', d);
      svg.appendChild(fill);
      const stroke = document.createElementNS(SVG, 'path');
      stroke.setAttribute('class', 'cm-ostrelSelection-stroke');
      stroke.setAttribute('d', d);
      strokes.appendChild(stroke);
    }
    svg.appendChild(strokes);
    element.appendChild(svg);
    return element;
  }
}
