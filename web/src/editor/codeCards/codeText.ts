// Points and text offsets inside a card's code element: which character lies under the pointer and
// which rectangles a range of the code covers on screen.

import type { Box } from '../rectOutline';

function textNodes(root: Node): Text[] {
  const nodes: Text[] = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) nodes.push(node as Text);
  return nodes;
}

function caretAt(x: number, y: number): { node: Node; offset: number } | null {
  const doc = document as Document & { caretPositionFromPoint?: (x: number, y: number) => { offsetNode: Node; offset: number } | null };
  const position = doc.caretPositionFromPoint?.(x, y);
  if (position) return { node: position.offsetNode, offset: position.offset };
  const range = document.caretRangeFromPoint?.(x, y);
  return range ? { node: range.startContainer, offset: range.startOffset } : null;
}

/** The offset in the code's text of the character under the point; above or below, its start or end. */
export function offsetAtPoint(code: HTMLElement, x: number, y: number): number {
  const length = code.textContent?.length ?? 0;
  const caret = caretAt(x, y);
  if (caret !== null && code.contains(caret.node)) {
    let offset = 0;
    for (const node of textNodes(code)) {
      if (node === caret.node) return offset + caret.offset;
      offset += node.length;
    }
  }
  const box = code.getBoundingClientRect();
  return y < box.top + box.height / 2 ? 0 : length;
}

/** Whether a client point lies over the code element. */
export function isOverCode(code: HTMLElement, x: number, y: number): boolean {
  const box = code.getBoundingClientRect();
  return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

/** The client rectangles of the code's text from `from` to `to` (offsets in its text), text boxes only. */
export function rectsOfOffsets(code: HTMLElement, from: number, to: number): Box[] {
  if (to <= from) return [];
  const boxes: Box[] = [];
  const range = document.createRange();
  let offset = 0;
  for (const node of textNodes(code)) {
    const end = offset + node.length;
    if (end > from && offset < to) {
      range.setStart(node, Math.max(0, from - offset));
      range.setEnd(node, Math.min(node.length, to - offset));
      for (const rect of range.getClientRects()) {
        if (rect.width > 0) boxes.push({ left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom });
      }
    }
    if (end >= to) break;
    offset = end;
  }
  return boxes;
}
