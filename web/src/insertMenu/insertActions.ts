// What each choice of the insert menu writes, at the insert position (the end of the query while
// the "/" trigger lasts): the "/" and its query are replaced by the inserted text.

import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { toast } from 'sonner';
import { openSourceEffect } from '../editor/codeCards/selectionFlag';
import { fullOutline } from '../editor/headings';
import { imageMarkdown } from '../editor/images/imageReference';
import { blockInsertion } from '../editor/viewMath';
import { chartTemplates, type ChartTemplate } from '../charts/api';
import { applyTableOperation, placeCaretInCell, tableSkeleton, type TableOperation } from '../tables/api';
import type { InsertMenuRequest } from './insertMenuStore';
import { codeInfoString, tableOfContents, TOC_NO_HEADINGS, TOC_STILL_READING } from './menuItems';
import { activeSlash, endSlashTrigger } from './slashTrigger';

/** Where the menu inserts: the end of the query while the trigger lasts, else the request position. */
export function insertPosition(view: EditorView, request: InsertMenuRequest, query: string): number {
  const length = view.state.doc.length;
  if (request.source === 'slash' && request.slashFrom !== null && activeSlash(view.state) === request.slashFrom) {
    return Math.min(length, request.slashFrom + 1 + query.length);
  }
  return Math.min(length, request.pos);
}

/** The range the insertion replaces: from the "/" (when it still stands) to the insert position. */
export function replacedRange(view: EditorView, request: InsertMenuRequest, query: string): { from: number; to: number } {
  const to = insertPosition(view, request, query);
  const slash = request.slashFrom;
  const from = slash !== null && slash < to && view.state.sliceDoc(slash, slash + 1) === '/' ? slash : to;
  return { from, to };
}

const tableCellFocused = (): boolean => document.activeElement instanceof HTMLElement && document.activeElement.closest('.cm-table-wrapper') !== null;

/** Inserts `text` as a block in place of the range; answers where the block's text starts. */
function insertBlock(view: EditorView, range: { from: number; to: number }, text: string, caretIn?: (start: number) => number | { anchor: number; head: number }): number {
  const doc = view.state.doc.toString();
  const without = doc.slice(0, range.from) + doc.slice(range.to);
  const block = blockInsertion(without, range.from, text);
  const start = range.from + block.caret - text.length;
  const target = caretIn?.(start) ?? range.from + block.caret;
  const selection = typeof target === 'number' ? EditorSelection.cursor(target) : EditorSelection.range(target.anchor, target.head);
  view.dispatch({ changes: { from: range.from, to: range.to, insert: block.insert }, selection, userEvent: 'input.insert', effects: endSlashTrigger.of(null), scrollIntoView: true });
  return start;
}

export function insertTable(view: EditorView, range: { from: number; to: number }, rows: number, cols: number): void {
  const start = insertBlock(view, range, `${tableSkeleton(rows, cols)}\n`, (at) => at + 2);
  if (!tableCellFocused()) view.focus();
  placeCaretInCell(view, start, 'header', 0, 'start');
}

export function insertChart(view: EditorView, range: { from: number; to: number }, template: ChartTemplate, today = new Date()): void {
  const fence = template.fence(today);
  const title = fence.indexOf('Title');
  insertBlock(view, range, fence, (start) => (title < 0 ? start : { anchor: start + title, head: start + title + 'Title'.length }));
  view.dispatch({ effects: openSourceEffect.of(null) });
  view.focus();
}

export function insertCode(view: EditorView, range: { from: number; to: number }, language: string): void {
  const fence = `\`\`\`${codeInfoString(language)}\n\n\`\`\``;
  insertBlock(view, range, fence, (start) => start + fence.indexOf('\n') + 1);
  view.focus();
}

export function insertImage(view: EditorView, range: { from: number; to: number }, url: string, alt: string): void {
  const text = imageMarkdown(url, alt);
  view.dispatch({ changes: { from: range.from, to: range.to, insert: text }, selection: EditorSelection.cursor(range.from + text.length), userEvent: 'input.insert', effects: endSlashTrigger.of(null) });
  view.focus();
}

/** Inserts the table of contents; answers false (after a warning) when nothing was inserted. */
export function insertTableOfContents(view: EditorView, range: { from: number; to: number }, depth: number): boolean {
  const outline = fullOutline(view.state, 150);
  if (!outline.complete) {
    toast.warning(TOC_STILL_READING);
    return false;
  }
  const text = tableOfContents(outline.headings, range.from, depth);
  if (text === '') {
    toast.warning(TOC_NO_HEADINGS);
    if (range.from < range.to) view.dispatch({ changes: range, userEvent: 'delete.selection', effects: endSlashTrigger.of(null) });
    return false;
  }
  insertBlock(view, range, text);
  view.focus();
  return true;
}

export function runTableOperation(view: EditorView, op: TableOperation): void {
  const pos = view.state.selection.main.head;
  applyTableOperation(view, pos, op);
  if (!tableCellFocused()) view.focus();
}

/** Removes the "/" and its query before a run whose result comes later; answers the position left. */
export function removeQuery(view: EditorView, range: { from: number; to: number }): number {
  if (range.from < range.to) view.dispatch({ changes: range, selection: EditorSelection.cursor(range.from), userEvent: 'delete.selection', effects: endSlashTrigger.of(null) });
  else view.dispatch({ effects: endSlashTrigger.of(null) });
  return range.from;
}

export { chartTemplates };
