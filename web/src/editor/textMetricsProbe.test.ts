// @vitest-environment jsdom
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installTextMetricsProbe, PROBE_CLASS, PROBE_TEXT } from './textMetricsProbe';

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
  vi.restoreAllMocks();
});

function mounted(): EditorView {
  view = new EditorView({ state: EditorState.create({ doc: 'first line\nsecond line' }), parent: document.body });
  return view;
}

const measureTextSize = (editor: EditorView) => (editor as unknown as { docView: { measureTextSize: () => { lineHeight: number; charWidth: number; textHeight: number } } }).docView.measureTextSize();

describe('the text-measurement probe', () => {
  it('is one hidden line of its own in the editor element, however often it is installed', () => {
    const editor = mounted();
    installTextMetricsProbe(editor);
    installTextMetricsProbe(editor);
    const probes = editor.dom.querySelectorAll(`.${PROBE_CLASS}`);
    expect(probes).toHaveLength(1);
    const probe = probes[0] as HTMLElement;
    expect(probe.parentElement).toBe(editor.dom);
    expect(editor.contentDOM.contains(probe)).toBe(false);
    expect(probe.style.width).toBe('0px');
    expect(probe.style.height).toBe('0px');
    expect(probe.querySelector('.cm-line')?.textContent).toBe(PROBE_TEXT);
  });

  it('takes the content’s font before every measurement and measures its own text', () => {
    const editor = mounted();
    installTextMetricsProbe(editor);
    const line = editor.dom.querySelector(`.${PROBE_CLASS} .cm-line`) as HTMLElement;
    vi.spyOn(line, 'getBoundingClientRect').mockReturnValue({ height: 24 } as DOMRect);
    const rects = vi.fn(() => [{ width: 270, height: 18 }] as unknown as DOMRectList);
    vi.spyOn(document, 'createRange').mockImplementation(() => ({ selectNodeContents: vi.fn(), getClientRects: rects }) as unknown as Range);

    editor.contentDOM.style.fontSize = '21px';
    editor.contentDOM.style.letterSpacing = '2px';
    expect(measureTextSize(editor)).toEqual({ lineHeight: 24, charWidth: 10, textHeight: 18 });
    expect(line.style.fontSize).toBe('21px');
    expect(line.style.letterSpacing).toBe('2px');

    editor.contentDOM.style.fontSize = '30px';
    measureTextSize(editor);
    expect(line.style.fontSize).toBe('30px');
  });

  it('falls back to 7 pixels a character and the line’s height when the text gives no rectangle', () => {
    const editor = mounted();
    installTextMetricsProbe(editor);
    const line = editor.dom.querySelector(`.${PROBE_CLASS} .cm-line`) as HTMLElement;
    vi.spyOn(line, 'getBoundingClientRect').mockReturnValue({ height: 20 } as DOMRect);
    vi.spyOn(document, 'createRange').mockImplementation(() => ({ selectNodeContents: vi.fn(), getClientRects: () => [] as unknown as DOMRectList }) as unknown as Range);
    expect(measureTextSize(editor)).toEqual({ lineHeight: 20, charWidth: 7, textHeight: 20 });
  });
});
