// Dragging a source (a text selection, a document or one of its sections) from where it is shown
// onto a drop target: the omnibox or the editor ("insert"), or an Ostrel button ("ostrel"). Nothing
// happens until the pointer has moved 5 px; then a preview follows the pointer, the target under it
// is marked, and the release dispatches "ostrel-source-drop" on the target. A release without
// moving runs the source's click action instead.

import { useCallback, useEffect, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import { create } from 'zustand';

export const SOURCE_DROP_EVENT = 'ostrel-source-drop';
export const DRAG_THRESHOLD_PX = 5;
const PREVIEW_OFFSET_PX = 12;
const LABEL_LIMIT = 42;

export type DragSource =
  | { readonly kind: 'selection'; readonly text: string }
  | { readonly kind: 'doc'; readonly ref: { readonly path: string } }
  | { readonly kind: 'section'; readonly ref: { readonly path: string; readonly section: string } }
  | { readonly kind: 'current-doc' };

export interface DragPayload {
  readonly source: DragSource;
  readonly label: string;
  readonly origin?: 'editor';
}

export interface SourceDropDetail {
  readonly payload: DragPayload;
  readonly x: number;
  readonly y: number;
}

/** The payload of the drag under way, for drop targets that show only while something is dragged. */
export const useSourceDragStore = create<{ payload: DragPayload | null; start(payload: DragPayload): void; end(): void }>()((set) => ({
  payload: null,
  start: (payload) => set({ payload }),
  end: () => set({ payload: null }),
}));

/** A selection's label: white space collapsed, trimmed, cut to 42 characters and "…". */
export function selectionLabel(text: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  return flat.length > LABEL_LIMIT ? `${flat.slice(0, LABEL_LIMIT)}…` : flat;
}

/** The topmost drop target under the point, or its nearest ancestor that is one. */
export function dropTargetAt(x: number, y: number): HTMLElement | null {
  return document.elementFromPoint(x, y)?.closest<HTMLElement>('[data-drop-target="insert"], [data-drop-target="ostrel"]') ?? null;
}

/** Dispatches the drop of `payload` on `target`. */
export function dispatchSourceDrop(target: Element, payload: DragPayload, x: number, y: number): void {
  target.dispatchEvent(new CustomEvent<SourceDropDetail>(SOURCE_DROP_EVENT, { bubbles: true, detail: { payload, x, y } }));
}

/** Marks the element under a dragged source; the answer clears the mark it set. */
export function markDropTarget(previous: HTMLElement | null, next: HTMLElement | null): HTMLElement | null {
  if (previous === next) return next;
  previous?.removeAttribute('data-drop-over');
  next?.setAttribute('data-drop-over', 'true');
  return next;
}

let resetDrag: (() => void) | null = null;

/** Follows a press from (x, y) that may become a drag of `payload`. */
export function startSourceDrag(payload: DragPayload, x: number, y: number, options: { readonly onClick?: (event: PointerEvent) => void } = {}): void {
  resetDrag?.();
  let dragging = false;
  let target: HTMLElement | null = null;
  let preview: HTMLElement | null = null;

  const reset = () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
    window.removeEventListener('pointercancel', reset);
    window.removeEventListener('blur', reset);
    document.body.classList.remove('source-drag-active');
    markDropTarget(target, null);
    target = null;
    preview?.remove();
    preview = null;
    useSourceDragStore.getState().end();
    if (resetDrag === reset) resetDrag = null;
  };
  const place = (event: PointerEvent) => {
    if (preview === null) return;
    preview.style.left = `${event.clientX + PREVIEW_OFFSET_PX}px`;
    preview.style.top = `${event.clientY + PREVIEW_OFFSET_PX}px`;
  };
  const onMove = (event: PointerEvent) => {
    if (!dragging) {
      if (Math.hypot(event.clientX - x, event.clientY - y) < DRAG_THRESHOLD_PX) return;
      dragging = true;
      document.body.classList.add('source-drag-active');
      useSourceDragStore.getState().start(payload);
      preview = document.createElement('div');
      preview.id = 'source-drag-preview';
      preview.className = 'dragPreview';
      preview.textContent = payload.label;
      preview.style.position = 'fixed';
      preview.style.pointerEvents = 'none';
      document.body.appendChild(preview);
    }
    place(event);
    target = markDropTarget(target, dropTargetAt(event.clientX, event.clientY));
  };
  const onUp = (event: PointerEvent) => {
    const wasDragging = dragging;
    const dropOn = wasDragging ? dropTargetAt(event.clientX, event.clientY) : null;
    reset();
    if (!wasDragging) options.onClick?.(event);
    else if (dropOn !== null) dispatchSourceDrop(dropOn, payload, event.clientX, event.clientY);
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
  window.addEventListener('pointercancel', reset);
  window.addEventListener('blur', reset);
  resetDrag = reset;
}

/** A pointer-down handler that offers `payload` as a drag source (primary button, no Cmd or Ctrl). */
export function useSourceDragHandle(payload: DragPayload | null, options: { readonly onClick?: (event: PointerEvent) => void } = {}) {
  const { onClick } = options;
  return useCallback(
    (event: ReactPointerEvent) => {
      if (payload === null || event.button !== 0 || event.metaKey || event.ctrlKey) return;
      startSourceDrag(payload, event.clientX, event.clientY, onClick !== undefined ? { onClick } : {});
    },
    [payload, onClick],
  );
}

/** Calls `onDrop` with each source dropped on the element. */
export function useSourceDrop(ref: RefObject<HTMLElement | null>, onDrop: (detail: SourceDropDetail, target: HTMLElement) => void): void {
  useEffect(() => {
    const element = ref.current;
    if (element === null) return undefined;
    const listener = (event: Event) => {
      const detail = (event as CustomEvent<SourceDropDetail>).detail;
      if (detail?.payload !== undefined) onDrop(detail, element);
    };
    element.addEventListener(SOURCE_DROP_EVENT, listener);
    return () => element.removeEventListener(SOURCE_DROP_EVENT, listener);
  }, [ref, onDrop]);
}
