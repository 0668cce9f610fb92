// Pointer dragging in the Explorer. Tree files and folders are moved onto folders and roots; open-file
// rows and root sections are reordered; a dragged file (or outline section) can also be handed to a
// recipe drop target as a source, which moves nothing (through the page's source drag: its store,
// drop targets and drop event).
//
// States: idle → pressed (primary button down on a row) → dragging (the pointer moved 5 px) → idle
// (release: drop; pointer cancel, Escape or window blur: abort). The click that ends a drag is ignored
// for 100 ms so that releasing does not also open the row.

import { create } from 'zustand';
import { isValidMove, reorderIndex, type MoveItem } from '../files/treeRules';
import { dispatchSourceDrop, dropTargetAt, markDropTarget, useSourceDragStore, type DragPayload } from '../chat/api';

export const DRAG_THRESHOLD_PX = 5;
export const CLICK_SUPPRESS_MS = 100;

export type DragSubject =
  | { readonly kind: 'move'; readonly item: MoveItem; readonly label: string }
  | { readonly kind: 'section'; readonly filePath: string; readonly section: string; readonly label: string }
  | { readonly kind: 'reorder'; readonly list: 'open' | 'roots'; readonly index: number; readonly label: string };

export interface DragState {
  subject: DragSubject | null;
  pointer: { readonly x: number; readonly y: number } | null;
  /** The folder under the pointer and whether the dragged item may go there. */
  target: { readonly folder: string; readonly valid: boolean } | null;
  /** Where a reordered row would land: before or after the row of that index. */
  reorderLine: { readonly list: 'open' | 'roots'; readonly index: number; readonly after: boolean } | null;
}

export const useTreeDrag = create<DragState>()(() => ({ subject: null, pointer: null, target: null, reorderLine: null }));

let suppressClicksUntil = 0;

/** Whether a click now is the end of a drag and must be ignored. */
export function isClickSuppressed(now: number = Date.now()): boolean {
  return now < suppressClicksUntil;
}

export interface DropHandlers {
  move(item: MoveItem, folder: string): void;
  reorder(list: 'open' | 'roots', from: number, to: number): void;
}

function targetAt(x: number, y: number, subject: DragSubject): Pick<DragState, 'target' | 'reorderLine'> {
  const element = document.elementFromPoint(x, y);
  if (subject.kind === 'reorder') {
    const row = element?.closest<HTMLElement>(`[data-reorder-list="${subject.list}"]`);
    const index = Number(row?.dataset.reorderIndex);
    if (row === null || row === undefined || !Number.isInteger(index)) return { target: null, reorderLine: null };
    const box = row.getBoundingClientRect();
    return { target: null, reorderLine: { list: subject.list, index, after: y >= box.top + box.height / 2 } };
  }
  if (subject.kind !== 'move') return { target: null, reorderLine: null };
  const folder = element?.closest<HTMLElement>('[data-tree-target]')?.dataset.treeTarget;
  if (folder === undefined || folder === '') return { target: null, reorderLine: null };
  return { target: { folder, valid: isValidMove(subject.item, folder) }, reorderLine: null };
}

/** The source a dragged file or section stands for; none for other drags. */
function sourcePayload(subject: DragSubject): DragPayload | null {
  if (subject.kind === 'section') return { source: { kind: 'section', ref: { path: subject.filePath, section: subject.section } }, label: subject.label };
  if (subject.kind === 'move' && subject.item.type === 'file') return { source: { kind: 'doc', ref: { path: subject.item.path } }, label: subject.label };
  return null;
}

/**
 * Starts following a press on a row; the drag begins only once the pointer moved 5 px. Answers
 * nothing; the window listeners remove themselves when the press ends.
 */
export function beginPress(event: PointerEvent | React.PointerEvent, subject: DragSubject, handlers: DropHandlers): void {
  if (event.button !== 0) return;
  const startX = event.clientX;
  const startY = event.clientY;
  let dragging = false;
  const payload = sourcePayload(subject);
  let sourceTarget: HTMLElement | null = null;

  const finish = () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
    window.removeEventListener('pointercancel', abort);
    window.removeEventListener('blur', abort);
    window.removeEventListener('keydown', onKey, true);
    document.body.style.removeProperty('cursor');
    sourceTarget = markDropTarget(sourceTarget, null);
    if (payload !== null) useSourceDragStore.getState().end();
    useTreeDrag.setState({ subject: null, pointer: null, target: null, reorderLine: null });
  };
  const abort = () => {
    if (dragging) suppressClicksUntil = Date.now() + CLICK_SUPPRESS_MS;
    finish();
  };
  const onKey = (key: KeyboardEvent) => {
    if (key.key === 'Escape' && dragging) {
      key.preventDefault();
      abort();
    }
  };
  const onMove = (move: PointerEvent) => {
    if (!dragging) {
      if (Math.hypot(move.clientX - startX, move.clientY - startY) < DRAG_THRESHOLD_PX) return;
      dragging = true;
      document.body.style.cursor = 'grabbing';
      if (payload !== null) useSourceDragStore.getState().start(payload);
    }
    if (payload !== null) sourceTarget = markDropTarget(sourceTarget, dropTargetAt(move.clientX, move.clientY));
    useTreeDrag.setState({ subject, pointer: { x: move.clientX, y: move.clientY }, ...targetAt(move.clientX, move.clientY, subject) });
  };
  const onUp = (up: PointerEvent) => {
    if (!dragging) {
      finish();
      return;
    }
    suppressClicksUntil = Date.now() + CLICK_SUPPRESS_MS;
    const { target, reorderLine } = targetAt(up.clientX, up.clientY, subject);
    const dropOn = payload !== null ? dropTargetAt(up.clientX, up.clientY) : null;
    finish();
    if (dropOn !== null && payload !== null) {
      dispatchSourceDrop(dropOn, payload, up.clientX, up.clientY);
      return;
    }
    if (subject.kind === 'move' && target !== null && target.valid) handlers.move(subject.item, target.folder);
    if (subject.kind === 'reorder' && reorderLine !== null) {
      const to = reorderIndex(subject.index, reorderLine.index, !reorderLine.after);
      if (to !== null) handlers.reorder(subject.list, subject.index, to);
    }
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
  window.addEventListener('pointercancel', abort);
  window.addEventListener('blur', abort);
  window.addEventListener('keydown', onKey, true);
}
