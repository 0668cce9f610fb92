// The editor's text measurement. CodeMirror measures its line height and character width on a line
// of the document when one suits, else on a line it adds to the content for a moment; either way it
// measures with whatever font that line has at the time. The editor instead keeps one hidden probe
// line of its own, gives it the content element's current font before every measurement, and
// measures that, so the metrics always follow the font the text is drawn in (prose font, zoom).

import type { EditorView } from '@codemirror/view';

export const PROBE_CLASS = 'cm-textMetricsProbe';
export const PROBE_TEXT = 'abc def ghi jkl mno pqr stu';
const FALLBACK_CHAR_WIDTH = 7;

/** The computed properties of the content element the probe takes over before each measurement. */
export const COPIED_PROPERTIES = [
  'font-family',
  'font-size',
  'font-weight',
  'font-style',
  'font-stretch',
  'line-height',
  'letter-spacing',
  'word-spacing',
  'font-feature-settings',
  'font-variation-settings',
  'font-variant-ligatures',
  'font-variant-numeric',
  'font-kerning',
  'text-rendering',
] as const;

export interface TextSize {
  readonly lineHeight: number;
  readonly charWidth: number;
  readonly textHeight: number;
}

interface MeasuringDocView {
  measureTextSize: () => TextSize;
}

function firstTextRect(text: Node): DOMRect | undefined {
  const range = document.createRange();
  range.selectNodeContents(text);
  if (typeof range.getClientRects !== 'function') return undefined;
  return range.getClientRects()[0];
}

/** The probe's measurement with the content element's font of now. */
function measureProbe(view: EditorView, line: HTMLElement): TextSize {
  const style = getComputedStyle(view.contentDOM);
  for (const property of COPIED_PROPERTIES) line.style.setProperty(property, style.getPropertyValue(property));
  const lineHeight = line.getBoundingClientRect().height;
  const rect = line.firstChild === null ? undefined : firstTextRect(line.firstChild);
  return {
    lineHeight,
    charWidth: rect !== undefined && rect.width > 0 ? rect.width / PROBE_TEXT.length : FALLBACK_CHAR_WIDTH,
    textHeight: rect !== undefined && rect.height > 0 ? rect.height : lineHeight,
  };
}

/** Adds the probe to the editor element (once per view) and makes the view measure text with it. */
export function installTextMetricsProbe(view: EditorView): void {
  if (view.dom.querySelector(`:scope > .${PROBE_CLASS}`) !== null) return;
  const probe = document.createElement('div');
  probe.className = PROBE_CLASS;
  probe.setAttribute('aria-hidden', 'true');
  Object.assign(probe.style, { position: 'absolute', top: '0', left: '0', width: '0', height: '0', overflow: 'hidden', visibility: 'hidden', pointerEvents: 'none' });
  const line = document.createElement('div');
  line.className = 'cm-line';
  Object.assign(line.style, { position: 'absolute', whiteSpace: 'pre', width: 'max-content', padding: '0' });
  line.textContent = PROBE_TEXT;
  probe.appendChild(line);
  view.dom.appendChild(probe);
  // The measurement is CodeMirror's document view's; the view offers no other way to supply it.
  const docView = (view as unknown as { docView?: MeasuringDocView }).docView;
  if (docView !== undefined && typeof docView.measureTextSize === 'function') docView.measureTextSize = () => measureProbe(view, line);
}
