// What the rest of the page uses of the tables: the editor extension, the table at a position, the
// operations and column widths, the caret put into a cell, and the opener of the table's menu that
// the insert menu provides.

export { tables } from './tables';
export { tableAt } from './tableField';
export { applyTableOperation, hasCustomWidths, resetColumnWidths } from './tableCommands';
export { placeCaretInCell } from './cellCaret';
export { hasUnescapedPipe } from './tableData';
export { TABLE_OPERATIONS, tableSkeleton, type TableOperation } from './tableOperations';
export { tableMenuOpener, type TableMenuRequest } from './tableMenuFacet';
