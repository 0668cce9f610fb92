// Drawing a table's grid as DOM: the wrapper, the header and body cells with their inline Markdown,
// task boxes, marker styles and formula chips, the column widths and the resize handles. Cells are
// drawn from the parsed table only; nothing is ever set as HTML text.

import type { MarkerDisplayRecord } from '../markers/api';
import { cellMapOf, drawInline } from './cellInline';
import type { LineResult } from '../calculations/api';
import { cellRange, cellStart, cellText, type CellRow, type TableData } from './tableData';
import type { ColumnWidths } from '../stores/tableLayoutsStore';

export const MIN_COLUMN_WIDTH = 40;
const NARROW_COLUMN = 80;

export interface GridSpec {
  readonly data: TableData;
  readonly key: string;
  readonly markers: readonly MarkerDisplayRecord[];
  readonly chips: ReadonlyMap<string, LineResult>;
  readonly editable: boolean;
}

export { cellRange, cellStart };

/** The chip address of a cell: "header:" and the column, or the body row, ":" and the column. */
export const chipAddress = (row: CellRow, col: number): string => `${row}:${col}`;

function markersOfCell(spec: GridSpec, row: CellRow, col: number): MarkerDisplayRecord[] {
  const range = cellRange(spec.data, row, col);
  const start = cellStart(spec.data, row, col);
  const from = range.to > range.from ? range.from : start;
  const to = range.to > range.from ? range.to : start;
  if (from < 0) return [];
  return spec.markers.filter((record) => (to > from ? record.from < to && record.to > from : record.from <= from && record.to >= to));
}

const SEVERITY: Record<string, number> = { red: 0, yellow: 1, green: 2 };

/** The marker style of a cell: the most severe assessment, else an annotation's colour. */
function applyMarkerStyle(element: HTMLElement, records: readonly MarkerDisplayRecord[]): void {
  if (records.length === 0) return;
  const assessments = records.filter((record) => record.semantics === 'assessment');
  if (assessments.length > 0) {
    const worst = [...assessments].sort((a, b) => (SEVERITY[a.status ?? ''] ?? 3) - (SEVERITY[b.status ?? ''] ?? 3))[0]!;
    element.classList.add('cm-table-marker-assessment');
    element.style.background = `color-mix(in srgb, ${worst.color} 12.5%, transparent)`;
    element.style.borderLeft = `3px solid ${worst.color}`;
  } else {
    const color = records[0]!.color;
    element.classList.add('cm-table-marker-annotation');
    element.style.background = `color-mix(in srgb, ${color} 25%, transparent)`;
    element.style.borderBottom = `2px solid ${color}`;
  }
  element.dataset.markerIds = records.map((record) => record.id).join(' ');
}

function chipElement(result: LineResult): HTMLElement {
  const chip = document.createElement('span');
  chip.className = result.isError ? 'cm-table-formula-chip cm-table-formula-chip-error' : 'cm-table-formula-chip';
  chip.contentEditable = 'false';
  chip.setAttribute('aria-hidden', 'true');
  chip.dataset.value = result.text;
  return chip;
}

/** The element of a cell that holds its editable text. */
export function textElementOf(cell: Element): HTMLElement | null {
  return cell.querySelector<HTMLElement>(':scope .cm-table-cell-text');
}

/** Fills a cell (`th` or `td`) with its content. */
export function fillCell(cell: HTMLElement, spec: GridSpec, row: CellRow, col: number): void {
  cell.replaceChildren();
  const source = cellText(spec.data, row, col);
  const map = cellMapOf(source, row !== 'header');
  const text = document.createElement('span');
  text.className = 'cm-table-cell-text';
  drawInline(text, map.nodes);
  const records = markersOfCell(spec, row, col);
  const chip = spec.chips.get(chipAddress(row, col));
  if (row === 'header') {
    const inner = document.createElement('div');
    inner.className = 'cm-table-header-inner';
    text.classList.add('cm-table-header-text');
    if (spec.editable) text.contentEditable = 'plaintext-only';
    inner.appendChild(text);
    if (chip !== undefined) inner.appendChild(chipElement(chip));
    cell.appendChild(inner);
  } else {
    // Setting it again on a drawn cell makes the browser bring its styles up to date once more.
    if (spec.editable && cell.contentEditable !== 'plaintext-only') cell.contentEditable = 'plaintext-only';
    if (map.box !== null) {
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.className = 'cm-md-checkbox';
      box.checked = map.box.checked;
      box.disabled = true;
      box.setAttribute('aria-label', map.box.checked ? 'Completed task' : 'Incomplete task');
      box.contentEditable = 'false';
      cell.appendChild(box);
    }
    cell.appendChild(text);
    if (chip !== undefined) cell.appendChild(chipElement(chip));
  }
  // An empty cell with markers carries the style itself.
  applyMarkerStyle(source === '' ? cell : text, records);
  if (spec.editable && row === 'header') {
    const handle = document.createElement('div');
    handle.className = 'cm-table-col-resize';
    handle.dataset.col = String(col);
    handle.contentEditable = 'false';
    cell.appendChild(handle);
  }
}

function cellElement(tag: 'th' | 'td', spec: GridSpec, row: CellRow, col: number): HTMLElement {
  const cell = document.createElement(tag);
  cell.dataset.cellRow = String(row);
  cell.dataset.cellCol = String(col);
  cell.setAttribute('role', tag === 'th' ? 'columnheader' : 'gridcell');
  const align = spec.data.alignments[col];
  if (align === 'center') cell.classList.add('cm-table-align-center');
  else if (align === 'right') cell.classList.add('cm-table-align-right');
  fillCell(cell, spec, row, col);
  return cell;
}

/** Sets the column widths on a drawn table: a `colgroup` and fixed layout, or the automatic layout. */
export function applyWidths(table: HTMLTableElement, widths: ColumnWidths | null, editable: boolean, columns: number): void {
  table.querySelector(':scope > colgroup')?.remove();
  table.style.tableLayout = '';
  table.style.width = '';
  table.style.minWidth = '';
  if (editable && widths !== null && widths.some((width) => width !== null)) {
    const group = document.createElement('colgroup');
    let total = 0;
    for (let col = 0; col < columns; col += 1) {
      const element = document.createElement('col');
      const width = widths[col] ?? null;
      if (width !== null) element.style.width = `${Math.max(MIN_COLUMN_WIDTH, width)}px`;
      total += width === null ? MIN_COLUMN_WIDTH : Math.max(MIN_COLUMN_WIDTH, width);
      group.appendChild(element);
    }
    table.prepend(group);
    table.style.tableLayout = 'fixed';
    table.style.width = `${total}px`;
    table.style.minWidth = '100%';
  } else if (editable) {
    table.dataset.columns = String(columns);
  }
}

/** Narrow columns in an editable grid without stored widths: automatic layout that scrolls sideways. */
export function fitNarrowGrid(grid: HTMLElement, table: HTMLTableElement, columns: number): void {
  if (table.querySelector(':scope > colgroup') !== null || columns === 0) return;
  const narrow = grid.clientWidth / columns < NARROW_COLUMN;
  table.style.tableLayout = narrow ? 'auto' : '';
  table.style.width = narrow ? 'auto' : '';
  table.style.minWidth = narrow ? '100%' : '';
}

/** The body rows a large grid draws (ascending), and the height each row left out stands for. */
export interface RowSpan {
  readonly rows: readonly number[];
  readonly rowHeight: number;
}

function rowElement(spec: GridSpec, row: number): HTMLTableRowElement {
  const line = document.createElement('tr');
  spec.data.rows[row]!.forEach((_, col) => line.appendChild(cellElement('td', spec, row, col)));
  return line;
}

/** A row standing for `rows` body rows that are not drawn. */
function spacerElement(rows: number, rowHeight: number, columns: number): HTMLTableRowElement {
  const line = document.createElement('tr');
  line.className = 'cm-table-spacer';
  line.setAttribute('aria-hidden', 'true');
  const cell = document.createElement('td');
  cell.colSpan = Math.max(1, columns);
  cell.style.height = `${rows * rowHeight}px`;
  line.appendChild(cell);
  return line;
}

/** The body row a drawn row element shows; null for a spacer or the header. */
export function rowIndexOf(line: Element): number | null {
  const row = (line.firstElementChild as HTMLElement | null)?.dataset.cellRow;
  return row === undefined || row === 'header' ? null : Number(row);
}

/** Draws the body rows of `span` with spacers for the others; the drawn rows that stay are kept as they are (and the focus in them). */
export function drawBodyRows(body: HTMLElement, spec: GridSpec, span: RowSpan): void {
  const wanted = new Set(span.rows);
  const kept = new Map<number, Element>();
  for (const line of [...body.children]) {
    const row = rowIndexOf(line);
    if (row !== null && wanted.has(row)) kept.set(row, line);
    else line.remove();
  }
  const columns = spec.data.headers.length;
  let cursor = body.firstElementChild;
  let next = 0;
  for (const row of span.rows) {
    if (row > next) body.insertBefore(spacerElement(row - next, span.rowHeight, columns), cursor);
    const line = kept.get(row);
    if (line === undefined) body.insertBefore(rowElement(spec, row), cursor);
    else cursor = line.nextElementSibling;
    next = row + 1;
  }
  if (next < spec.data.rows.length) body.appendChild(spacerElement(spec.data.rows.length - next, span.rowHeight, columns));
}

/** Draws the grid: the wrapper holding the "cm-table-widget" grid and its table, with all body rows or those of `span`. */
export function drawGrid(wrapper: HTMLElement, spec: GridSpec, widths: ColumnWidths | null, span: RowSpan | null = null): void {
  wrapper.replaceChildren();
  wrapper.className = 'cm-table-wrapper';
  const grid = document.createElement('div');
  grid.className = spec.editable ? 'cm-table-widget' : 'cm-table-widget cm-table-widget-readonly';
  grid.setAttribute('role', 'grid');
  grid.contentEditable = 'false';
  const table = document.createElement('table');
  const head = document.createElement('thead');
  const headRow = document.createElement('tr');
  spec.data.headers.forEach((_, col) => headRow.appendChild(cellElement('th', spec, 'header', col)));
  head.appendChild(headRow);
  const body = document.createElement('tbody');
  if (span === null) spec.data.rows.forEach((_, row) => body.appendChild(rowElement(spec, row)));
  else drawBodyRows(body, spec, span);
  table.append(head, body);
  applyWidths(table, widths, spec.editable, spec.data.headers.length);
  grid.appendChild(table);
  wrapper.appendChild(grid);
}

/** The cell element of an address in a drawn grid. */
export function cellAt(wrapper: Element, row: CellRow, col: number): HTMLElement | null {
  return wrapper.querySelector<HTMLElement>(`[data-cell-row="${row}"][data-cell-col="${col}"]`);
}

/** The address of the cell holding `node`, with its element. */
export function cellOf(node: Node | null): { element: HTMLElement; row: CellRow; col: number } | null {
  const element = (node instanceof Element ? node : node?.parentElement)?.closest<HTMLElement>('[data-cell-row]') ?? null;
  if (element === null) return null;
  const rowText = element.dataset.cellRow!;
  return { element, row: rowText === 'header' ? 'header' : Number(rowText), col: Number(element.dataset.cellCol) };
}
