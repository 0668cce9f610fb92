// A keystroke in one row of a large table re-parses that row alone.
//
// The Markdown parser reads a table as one leaf block, so an edit anywhere in it parses every row again
// (and the code-language scan walks them all again): 15–20 ms a keystroke in a 1,000-row table. Rows
// never depend on each other, though: each row's cells are read from its own line. So when the only
// change since the last tree lies inside one body row, after its leading pipe, this parser parses the
// new row on its own and puts it into the old tree in place of the old one, shifting what follows.
// Everything else (header or delimiter edits, new lines, a row that loses its leading pipe, HTML inside
// a cell, a tree whose parse stopped inside the row's table) takes the Markdown parser's own
// incremental parse.
//
// A tree whose parse stopped before the document's end (the editor parses little further than the
// view) carries the position where its nested-language parses stopped, as a prop of its top node; the
// new tree carries it moved with the text, and reports itself stopped there too.

import { NodeProp, Parser, Tree, TreeBuffer, NodeType, type Input, type NodeSet, type PartialParse, type SyntaxNode, type TreeFragment } from '@lezer/common';

/** The lines put in front of a row so that the Markdown parser reads it as a table's body row. */
const ROW_PREFIX = '|a|\n|-|\n';

/** Wraps a Markdown parser so that an edit inside one table body row re-parses only that row. */
export class TableRowReparser extends Parser {
  constructor(private readonly inner: Parser) {
    super();
  }

  createParse(input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): PartialParse {
    const reparsed = reparsedRow(this.inner, input, fragments, ranges);
    return reparsed === null ? this.inner.startParse(input, fragments, ranges) : finishedParse(reparsed.tree, reparsed.stoppedAt);
  }
}

/** The id of the block context's hash among a tree's props. */
const CONTEXT_HASH_ID = new Tree(NodeType.none, [], [], 0, [[NodeProp.contextHash, 0]]).propValues[0]![0] as number;

/** For each parser, the id of the prop its stopped parses put on their top node (null: none, or more than one). */
const stopPropIds = new WeakMap<Parser, number | null>();

function stopPropId(parser: Parser): number | null {
  let id = stopPropIds.get(parser);
  if (id === undefined) {
    const parse = parser.startParse('a\n\nb\n');
    parse.stopAt(1);
    let stopped: Tree | null = null;
    while (stopped === null) stopped = parse.advance();
    const ids = stopped.propValues.map(([prop]) => prop).filter((prop): prop is number => typeof prop === 'number' && prop !== CONTEXT_HASH_ID);
    id = ids.length === 1 ? ids[0]! : null;
    stopPropIds.set(parser, id);
  }
  return id;
}

/**
 * The new document's tree when one edit changed text inside a single table body row (after its first
 * pipe, without a line break) of the old tree; null otherwise.
 */
export function reparsedRowTree(parser: Parser, input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): Tree | null {
  return reparsedRow(parser, input, fragments, ranges)?.tree ?? null;
}

/** The new tree as above, with where its parse counts as stopped (null: it covers the document). */
function reparsedRow(parser: Parser, input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): { tree: Tree; stoppedAt: number | null } | null {
  if (ranges.length !== 1 || ranges[0]!.from !== 0 || ranges[0]!.to !== input.length) return null;
  if (fragments.length !== 2) return null;
  const [before, after] = fragments as [TreeFragment, TreeFragment];
  const old = before.tree;
  // The two pieces of one old tree, cut around one change.
  if (after.tree !== old || before.from !== 0 || before.offset !== 0 || after.to + after.offset !== old.length) return null;
  const complete = after.to === input.length;
  const props = topProps(parser, old, complete);
  if (props === null) return null;
  const fromA = before.to;
  const toA = after.from + after.offset;
  const toB = after.from;
  if (toA < fromA || toB < fromA) return null;
  const row = enclosingRow(old, fromA);
  if (row === null || toA > row.to || fromA <= row.from) return null;
  if (input.read(row.from, row.from + 1) !== '|') return null;
  const inserted = input.read(fromA, toB);
  if (inserted.includes('\n') || inserted.includes('\r')) return null;
  const delta = toB - toA;
  // A parse that stopped inside the table cut it short there: the table must end, at a blank line,
  // before the stop.
  const table = row.parent!;
  if (props.stop !== null && (table.to + 2 > props.stop.at || input.read(table.to + delta, table.to + delta + 2) !== '\n\n')) return null;
  const rowText = input.read(row.from, row.to + delta);
  // A tag in a cell gets a nested HTML parse, which only the full parse attaches.
  if (rowText.includes('<')) return null;
  const replacement = parsedRow(parser, rowText);
  if (replacement === null) return null;
  const stop = props.stop === null ? null : { id: props.stop.id, at: props.stop.at + delta };
  const topValues = stop === null ? old.propValues : old.propValues.map(([prop, value]): [number, unknown] => [prop as number, prop === stop.id ? stop.at : value]);
  const tree = splice(old, row.from, row.to, replacement, delta, topValues);
  return tree === null ? null : { tree, stoppedAt: stop?.at ?? null };
}

/** A parse that is done before it starts, stopped at `stoppedAt` unless that is null. */
function finishedParse(tree: Tree, stoppedAt: number | null): PartialParse {
  return {
    advance: () => tree,
    parsedPos: stoppedAt ?? tree.length,
    stopAt(pos: number) {
      stoppedAt = Math.min(pos, stoppedAt ?? pos);
    },
    get stoppedAt() {
      return stoppedAt;
    },
  };
}

/**
 * The old top node's props, understood: a complete tree may carry the block context's hash alone; a
 * stopped one that and the position where its parse stopped (with that prop's id). Anything else: null.
 */
function topProps(parser: Parser, tree: Tree, complete: boolean): { stop: { id: number; at: number } | null } | null {
  const others = tree.propValues.filter(([prop]) => prop !== CONTEXT_HASH_ID);
  if (complete) return others.length === 0 ? { stop: null } : null;
  const id = stopPropId(parser);
  if (id === null || others.length !== 1 || others[0]![0] !== id || typeof others[0]![1] !== 'number') return null;
  return { stop: { id, at: others[0]![1] } };
}

/** The table body row around the character before `pos`. */
function enclosingRow(tree: Tree, pos: number): SyntaxNode | null {
  for (let node: SyntaxNode | null = tree.resolve(pos, -1); node !== null; node = node.parent) {
    if (node.name === 'TableRow') return node.parent?.name === 'Table' ? node : null;
    if (node.name === 'Table') return null;
  }
  return null;
}

/** One node of a row in buffer order: its type, its range relative to the row, its descendants. */
interface RowNode {
  readonly type: NodeType;
  readonly from: number;
  readonly to: number;
  readonly children: readonly RowNode[];
}

/** A row as the Markdown parser read it, with the node set of that parse. */
interface ParsedRow {
  readonly root: RowNode;
  readonly set: NodeSet;
}

/** The row's nodes as the Markdown parser reads `rowText` as a table body row; null if it does not. */
function parsedRow(parser: Parser, rowText: string): ParsedRow | null {
  const tree = parser.parse(ROW_PREFIX + rowText);
  const table = tree.topNode.firstChild;
  if (table === null || table.name !== 'Table' || table.nextSibling !== null) return null;
  const row = table.lastChild;
  if (row === null || row.name !== 'TableRow' || row.from !== ROW_PREFIX.length || row.to !== ROW_PREFIX.length + rowText.length) return null;
  const set = setOf(tree);
  if (set === undefined) return null;
  const root = rowNodeOf(row, row.from);
  return root === null ? null : { root, set };
}

function rowNodeOf(node: SyntaxNode, origin: number): RowNode | null {
  // Nested languages (HTML inside a cell) hang off tree nodes and do not fit in a buffer.
  if (node.tree?.prop(NodeProp.mounted)) return null;
  const children: RowNode[] = [];
  for (let child = node.firstChild; child !== null; child = child.nextSibling) {
    const converted = rowNodeOf(child, origin);
    if (converted === null) return null;
    children.push(converted);
  }
  return { type: node.type, from: node.from - origin, to: node.to - origin, children };
}

/** The number of nodes in a row node and its descendants. */
function countOf(node: RowNode): number {
  return node.children.reduce((sum, child) => sum + countOf(child), 1);
}

/** Writes `node` at `index` (in buffer slots of four) with positions shifted by `offset`; returns the index after it. */
function writeRowNode(buffer: Uint16Array, index: number, node: RowNode, offset: number): number {
  const start = index;
  let next = index + 4;
  for (const child of node.children) next = writeRowNode(buffer, next, child, offset);
  buffer[start] = node.type.id;
  buffer[start + 1] = node.from + offset;
  buffer[start + 2] = node.to + offset;
  buffer[start + 3] = next;
  return next;
}

/** The row as a tree of its own, for a row that the old tree held as a tree node. */
function rowTree({ root, set }: ParsedRow): Tree {
  const buffer = new Uint16Array((countOf(root) - 1) * 4);
  let next = 0;
  for (const child of root.children) next = writeRowNode(buffer, next, child, 0);
  return new Tree(root.type, [new TreeBuffer(buffer, root.to, set)], [0], root.to);
}

/**
 * `tree` with the row at [rowFrom, rowTo) (relative to it) replaced and everything after it shifted by
 * `delta`; null when the row is not where the tree's structure says.
 */
function splice(tree: Tree, rowFrom: number, rowTo: number, row: ParsedRow, delta: number, props = tree.propValues): Tree | null {
  const children: (Tree | TreeBuffer)[] = [...tree.children];
  const positions = [...tree.positions];
  const at = children.findIndex((child, index) => positions[index]! <= rowFrom && rowTo <= positions[index]! + child.length);
  if (at < 0) return null;
  const child = children[at]!;
  const start = positions[at]!;
  let replaced: Tree | TreeBuffer | null;
  if (child instanceof TreeBuffer) replaced = spliceBuffer(child, rowFrom - start, rowTo - start, row, delta);
  else if (child.type.name === 'TableRow' && start === rowFrom && child.length === rowTo - rowFrom) replaced = rowTree(row);
  else replaced = splice(child, rowFrom - start, rowTo - start, row, delta);
  if (replaced === null) return null;
  children[at] = replaced;
  for (let index = at + 1; index < positions.length; index += 1) positions[index]! += delta;
  return new Tree(tree.type, children, positions, tree.length + delta, props);
}

/** The node set of the buffers below a tree node (every buffer of one parse shares it). */
function setOf(tree: Tree): NodeSet | undefined {
  for (const child of tree.children) {
    if (child instanceof TreeBuffer) return child.set;
    const found = setOf(child);
    if (found !== undefined) return found;
  }
  return undefined;
}

/** The buffer with its row node at [rowFrom, rowTo) replaced, later nodes shifted; null if there is no such row. */
function spliceBuffer(buffer: TreeBuffer, rowFrom: number, rowTo: number, { root }: ParsedRow, delta: number): TreeBuffer | null {
  const old = buffer.buffer;
  let rowAt = -1;
  for (let index = 0; index < old.length; index += 4) {
    if (buffer.set.types[old[index]!]!.name === 'TableRow' && old[index + 1] === rowFrom && old[index + 2] === rowTo) {
      rowAt = index;
      break;
    }
  }
  if (rowAt < 0) return null;
  const rowEnd = old[rowAt + 3]!;
  const newCount = countOf(root) * 4;
  const slotDelta = newCount - (rowEnd - rowAt);
  // Positions in a buffer are 16-bit.
  if (buffer.length + delta > 0xffff) return null;
  const result = new Uint16Array(old.length + slotDelta);
  for (let index = 0; index < rowAt; index += 4) {
    const encloses = old[index + 3]! > rowAt;
    result[index] = old[index]!;
    result[index + 1] = old[index + 1]!;
    result[index + 2] = old[index + 2]! + (encloses ? delta : 0);
    result[index + 3] = old[index + 3]! + (encloses ? slotDelta : 0);
  }
  writeRowNode(result, rowAt, root, rowFrom);
  // The nodes written for the row carry indices from `rowAt`; the nodes after it move by `slotDelta`.
  for (let index = rowEnd; index < old.length; index += 4) {
    const target = index + slotDelta;
    result[target] = old[index]!;
    result[target + 1] = old[index + 1]! + delta;
    result[target + 2] = old[index + 2]! + delta;
    result[target + 3] = old[index + 3]! + slotDelta;
  }
  return new TreeBuffer(result, buffer.length + delta, buffer.set);
}
