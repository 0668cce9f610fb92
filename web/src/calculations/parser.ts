// The expression language: jsep reconfigured once (operators, `^` as right-associative power, no
// bitwise operators, no `null`), with our number reader, `;` or `,` between call arguments and a
// postfix `%` that makes its operand a percentage. The parser only builds trees; evaluation is ours.

import jsep from 'jsep';
import ternary from '@jsep-plugin/ternary';
import { readNumber } from './numberReader';

export type Node = jsep.Expression;

export const PERCENT_NODE = 'PercentExpression';

export type ParseOutcome = { readonly ok: true; readonly ast: Node } | { readonly ok: false; readonly message: string };

interface Scope {
  index: number;
  readonly expr: string;
  readonly code: number;
  gobbleSpaces(): void;
  gobbleExpression(): Node | undefined;
  gobbleExpressions(untilCode?: number): Node[];
  gobbleIdentifier(): Node;
  gobbleTokenProperty(node: Node): Node;
  throwError(message: string): never;
}

const numberNodes = new WeakSet<Node>();
const groupNodes = new WeakSet<Node>();

const isIdentifierStart = (code: number) => (jsep as unknown as { isIdentifierStart(code: number): boolean }).isIdentifierStart(code);
const isIdentifierPart = (code: number) => (jsep as unknown as { isIdentifierPart(code: number): boolean }).isIdentifierPart(code);

function isDigitCode(code: number): boolean {
  return code >= 48 && code <= 57;
}

function skipBlanks(text: string, index: number): number {
  while (text[index] === ' ' || text[index] === '\t') index += 1;
  return index;
}

function gobbleNumber(scope: Scope): Node {
  const read = readNumber(scope.expr, scope.index)!;
  const raw = scope.expr.slice(scope.index, read.end);
  scope.index = read.end;
  if (isIdentifierStart(scope.code)) scope.throwError(`Variable names cannot start with a number (${raw}${scope.expr[scope.index]})`);
  const node: Node = { type: 'Literal', value: read.value, raw };
  numberNodes.add(node);
  return node;
}

/** Call arguments separated by `,` or `;` (one kind per call); the `(` is already read. */
function gobbleArguments(scope: Scope): Node[] {
  const args: Node[] = [];
  let separator: number | null = null;
  let expectArgument = true;
  for (;;) {
    scope.gobbleSpaces();
    if (scope.index >= scope.expr.length) scope.throwError('Expected )');
    const code = scope.code;
    if (code === 41) {
      if (expectArgument && args.length > 0) scope.throwError('Unexpected token )');
      scope.index += 1;
      return args;
    }
    if (!expectArgument) {
      if (code !== 44 && code !== 59) scope.throwError('Expected comma');
      if (separator !== null && code !== separator) scope.throwError(`Unexpected token ${String.fromCharCode(code)}`);
      separator = code;
      scope.index += 1;
      expectArgument = true;
      continue;
    }
    const node = scope.gobbleExpression();
    if (!node) scope.throwError(`Unexpected token ${scope.expr[scope.index] ?? ''}`);
    args.push(node);
    expectArgument = false;
  }
}

function gobbleToken(this: Scope, env: { node?: Node }): void {
  const code = this.code;
  if (isDigitCode(code)) {
    env.node = gobbleNumber(this);
    return;
  }
  if (code === 40) {
    this.index += 1;
    const nodes = this.gobbleExpressions(41);
    if (this.code !== 41) this.throwError('Unclosed (');
    this.index += 1;
    if (nodes.length === 0) this.throwError('Empty group');
    const inner: Node = nodes.length === 1 ? nodes[0]! : { type: 'SequenceExpression', expressions: nodes };
    groupNodes.add(inner);
    env.node = this.gobbleTokenProperty(inner);
    return;
  }
  if (isIdentifierStart(code)) {
    const start = this.index;
    const callee = this.gobbleIdentifier();
    const open = skipBlanks(this.expr, this.index);
    if (this.expr[open] !== '(') {
      this.index = start;
      return;
    }
    this.index = open + 1;
    env.node = { type: 'CallExpression', callee, arguments: gobbleArguments(this) };
  }
}

/** Whether the text at `index` starts an operand, in which case a `%` before it is the remainder. */
function startsOperand(text: string, index: number): boolean {
  const code = text.charCodeAt(index);
  if (Number.isNaN(code)) return false;
  return isDigitCode(code) || code === 46 || code === 40 || code === 34 || code === 39 || code === 91 || isIdentifierPart(code);
}

function afterToken(this: Scope, env: { node?: Node }): void {
  const node = env.node;
  if (!node) return;
  let at: number;
  if (numberNodes.has(node)) at = this.index;
  else if (node.type === 'Identifier' || node.type === 'CallExpression' || groupNodes.has(node)) at = skipBlanks(this.expr, this.index);
  else return;
  if (this.expr[at] !== '%') return;
  if (startsOperand(this.expr, skipBlanks(this.expr, at + 1))) return;
  this.index = at + 1;
  env.node = { type: PERCENT_NODE, argument: node };
}

let configured = false;

function configure(): void {
  if (configured) return;
  configured = true;
  jsep.plugins.register(ternary as unknown as jsep.IPlugin);
  for (const op of ['|', '&', '<<', '>>', '>>>', '===', '!==', '??', '**', '^']) jsep.removeBinaryOp(op);
  jsep.removeUnaryOp('~');
  jsep.removeLiteral('null');
  jsep.addBinaryOp('=', 6);
  jsep.addBinaryOp('^', 11, true);
  jsep.hooks.add('gobble-token', gobbleToken as unknown as jsep.HookCallback);
  jsep.hooks.add('after-token', afterToken as unknown as jsep.HookCallback);
}

/** Parses one expression text. Never throws: a text too deeply nested for the parser is a parse failure too. */
export function parseExpression(text: string): ParseOutcome {
  configure();
  try {
    return { ok: true, ast: jsep(text) };
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    return { ok: false, message: error instanceof RangeError ? 'expression is nested too deeply' : message };
  }
}

/** The `$` names a tree uses, call arguments included (a function's own name is not one). */
export function collectRefs(ast: Node): Set<string> {
  const refs = new Set<string>();
  const stack: Node[] = [ast];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (node.type === 'Identifier') {
      const name = node.name as string;
      if (name.startsWith('$')) refs.add(name);
      continue;
    }
    for (const [key, child] of Object.entries(node)) {
      if (key === 'callee' && node.type === 'CallExpression' && (child as Node).type === 'Identifier') continue;
      if (Array.isArray(child)) {
        for (const item of child) if (item !== null && typeof item === 'object' && 'type' in item) stack.push(item as Node);
      } else if (child !== null && typeof child === 'object' && 'type' in child) stack.push(child as Node);
    }
  }
  return refs;
}
