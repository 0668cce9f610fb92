// The grid's menus: a column's (rename, the header row, insert, move, delete), a row's number's
// (insert, move, delete) and a cell's (insert, delete its row). Each closes before it acts.

import { Menu } from '../components/Menu';

/** An item's click handler that closes the menu and then does the item's action. */
function closingFirst(close: () => void) {
  return (action: () => void) => () => {
    close();
    action();
  };
}

export interface ColumnMenuProps {
  readonly column: number;
  readonly columns: number;
  readonly hasHeaderRow: boolean;
  readonly close: () => void;
  readonly onRename: () => void;
  readonly onToggleHeader: () => void;
  readonly onInsert: (at: number) => void;
  readonly onMove: (to: number) => void;
  readonly onDelete: () => void;
}

export function ColumnMenuItems({ column, columns, hasHeaderRow, close, onRename, onToggleHeader, onInsert, onMove, onDelete }: ColumnMenuProps) {
  const run = closingFirst(close);
  return (
    <>
      {hasHeaderRow && <Menu.Item onClick={run(onRename)}>Rename…</Menu.Item>}
      <Menu.Item onClick={run(onToggleHeader)}>{hasHeaderRow ? 'Turn header row into data' : 'Use first row as header'}</Menu.Item>
      <Menu.Separator />
      <Menu.Item onClick={run(() => onInsert(column))}>Insert before</Menu.Item>
      <Menu.Item onClick={run(() => onInsert(column + 1))}>Insert after</Menu.Item>
      <Menu.Separator />
      <Menu.Item disabled={column === 0} onClick={run(() => onMove(column - 1))}>Move left</Menu.Item>
      <Menu.Item disabled={column === columns - 1} onClick={run(() => onMove(column + 1))}>Move right</Menu.Item>
      <Menu.Separator />
      <Menu.Item danger disabled={columns <= 1} onClick={run(onDelete)}>Delete column</Menu.Item>
    </>
  );
}

export interface RowMenuProps {
  readonly row: number;
  readonly rows: number;
  readonly close: () => void;
  readonly onInsert: (at: number) => void;
  readonly onMove: (to: number) => void;
  readonly onDelete: () => void;
}

export function RowMenuItems({ row, rows, close, onInsert, onMove, onDelete }: RowMenuProps) {
  const run = closingFirst(close);
  return (
    <>
      <Menu.Item onClick={run(() => onInsert(row))}>Insert row above</Menu.Item>
      <Menu.Item onClick={run(() => onInsert(row + 1))}>Insert row below</Menu.Item>
      <Menu.Separator />
      <Menu.Item disabled={row === 0} onClick={run(() => onMove(row - 1))}>Move up</Menu.Item>
      <Menu.Item disabled={row === rows - 1} onClick={run(() => onMove(row + 1))}>Move down</Menu.Item>
      <Menu.Separator />
      <Menu.Item danger disabled={rows <= 1} onClick={run(onDelete)}>Delete row</Menu.Item>
    </>
  );
}

export function CellMenuItems({ row, rows, close, onInsert, onDelete }: Omit<RowMenuProps, 'onMove'>) {
  const run = closingFirst(close);
  return (
    <>
      <Menu.Item onClick={run(() => onInsert(row))}>Insert row above</Menu.Item>
      <Menu.Item onClick={run(() => onInsert(row + 1))}>Insert row below</Menu.Item>
      {rows > 1 && <Menu.Item danger onClick={run(onDelete)}>Delete row</Menu.Item>}
    </>
  );
}
