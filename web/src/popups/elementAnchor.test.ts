// @vitest-environment jsdom
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { elementAnchor } from './elementAnchor';

const box = (left: number, top: number, width: number, height: number) => () => ({ left, top, right: left + width, bottom: top + height, width, height, x: left, y: top, toJSON: () => ({}) });

describe('anchoring a popup to an element', () => {
  let view: EditorView;
  afterEach(() => view.destroy());

  it('stands by the element, then by its last rectangle moved with the text, and by nothing before it was seen', () => {
    view = new EditorView({ state: EditorState.create({ doc: 'text' }), parent: document.body });
    view.contentDOM.getBoundingClientRect = box(40, 100, 600, 2000);
    let element: HTMLElement | null = null;
    const anchor = elementAnchor(view, () => element);
    expect(anchor()).toBeNull();

    element = document.createElement('span');
    view.contentDOM.append(element);
    element.getBoundingClientRect = box(60, 300, 80, 20);
    expect(anchor()).toEqual({ left: 60, right: 140, top: 300, bottom: 320 });

    // Scrolled down 250 px and the element is gone: the rectangle goes up with the text.
    element.remove();
    view.contentDOM.getBoundingClientRect = box(40, -150, 600, 2000);
    expect(anchor()).toEqual({ left: 60, right: 140, top: 50, bottom: 70 });
    // An element that is no longer in the page counts as gone too.
    view.contentDOM.getBoundingClientRect = box(40, -50, 600, 2000);
    expect(anchor()).toEqual({ left: 60, right: 140, top: 150, bottom: 170 });
  });
});
