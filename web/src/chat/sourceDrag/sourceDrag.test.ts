// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SOURCE_DROP_EVENT, selectionLabel, startSourceDrag, useSourceDragStore, type SourceDropDetail } from './sourceDrag';
import { cleanSection, documentTitle, sourceKindName } from './readSource';

// jsdom has no PointerEvent; a mouse event carries the same coordinates.
const pointer = (type: string, x: number, y: number) => new MouseEvent(type, { clientX: x, clientY: y, bubbles: true });

describe('dragging a source', () => {
  let target: HTMLElement;
  let drops: SourceDropDetail[];
  beforeEach(() => {
    target = document.createElement('div');
    target.dataset.dropTarget = 'insert';
    const inner = document.createElement('span');
    target.appendChild(inner);
    document.body.appendChild(target);
    drops = [];
    target.addEventListener(SOURCE_DROP_EVENT, (event) => drops.push((event as CustomEvent<SourceDropDetail>).detail));
    document.elementFromPoint = vi.fn(() => inner);
  });
  afterEach(() => target.remove());

  const payload = { source: { kind: 'selection', text: 'quoted words' }, label: 'quoted words' } as const;

  it('starts only past 5 px, marks the target, and drops on it with the pointer position', () => {
    startSourceDrag(payload, 10, 10);
    window.dispatchEvent(pointer('pointermove', 13, 13));
    expect(useSourceDragStore.getState().payload).toBeNull();
    window.dispatchEvent(pointer('pointermove', 14, 14));
    expect(useSourceDragStore.getState().payload).toEqual(payload);
    expect(document.body.classList.contains('source-drag-active')).toBe(true);
    expect(target.dataset.dropOver).toBe('true');
    expect(document.getElementById('source-drag-preview')?.textContent).toBe('quoted words');
    window.dispatchEvent(pointer('pointerup', 20, 22));
    expect(drops).toEqual([{ payload, x: 20, y: 22 }]);
    expect(useSourceDragStore.getState().payload).toBeNull();
    expect(document.getElementById('source-drag-preview')).toBeNull();
    expect(target.dataset.dropOver).toBeUndefined();
    expect(document.body.classList.contains('source-drag-active')).toBe(false);
  });

  it('runs the click action when the pointer never moved far, and drops nothing after a cancel', () => {
    const onClick = vi.fn();
    startSourceDrag(payload, 10, 10, { onClick });
    window.dispatchEvent(pointer('pointerup', 12, 11));
    expect(onClick).toHaveBeenCalledTimes(1);
    startSourceDrag(payload, 10, 10);
    window.dispatchEvent(pointer('pointermove', 40, 40));
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(pointer('pointerup', 40, 40));
    expect(drops).toEqual([]);
  });
});

describe('source names', () => {
  it('labels and names sources', () => {
    expect(selectionLabel('  a\n\tb  ')).toBe('a b');
    expect(selectionLabel('x'.repeat(50))).toBe(`${'x'.repeat(42)}…`);
    expect(documentTitle('/w/Notes.MARKDOWN')).toBe('Notes');
    expect(cleanSection('## Intro ')).toBe('Intro');
    expect(sourceKindName({ kind: 'section', ref: { path: '/w/lease.md', section: '# Terms' } })).toBe('lease.md › Terms');
    expect(sourceKindName({ kind: 'current-doc' })).toBe('This document');
  });
});
