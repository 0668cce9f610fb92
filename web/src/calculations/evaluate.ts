// Evaluation of one parse tree, walked with an explicit stack rather than by recursion, so that no
// tree the parser can build (a sum of thousands of terms is a tree thousands deep) overflows the
// stack. Names are resolved through the caller's resolver. Nothing here throws.

import { argumentCountError, LAZY_FUNCTIONS, numberFunction } from './functions';
import { PERCENT_NODE, type Node } from './parser';
import { errorOutcome, isPercent, isTruthy, percent, toNumber, valueOutcome, VariableError, type Outcome, type Value } from './values';

/** A name's value, or the error reading it raises. */
export type Resolver = (name: string) => Outcome;

interface Frame {
  readonly node: Node;
  readonly values: Value[];
  step: number;
  /** For `match`: the argument compared next, and whether a branch was chosen. */
  cursor: number;
  chosen: boolean;
}

type Step = { readonly push: Node } | { readonly done: Value } | { readonly error: VariableError };

const invalid = (detail: string): Step => ({ error: new VariableError('invalid', detail) });

function arithmetic(operator: string, left: Value, right: Value): Step {
  if ((operator === '+' || operator === '-') && isPercent(right)) {
    const sign = operator === '+' ? 1 : -1;
    if (isPercent(left)) return { done: percent(left.percent + sign * right.percent) };
    return { done: toNumber(left) * (1 + (sign * right.percent) / 100) };
  }
  const a = toNumber(left);
  const b = toNumber(right);
  switch (operator) {
    case '+': return { done: a + b };
    case '-': return { done: a - b };
    case '*': return { done: a * b };
    case '/': return b === 0 ? { error: new VariableError('div-zero') } : { done: a / b };
    case '%': return b === 0 ? { error: new VariableError('div-zero') } : { done: a % b };
    case '^': return { done: a ** b };
    case '<': return { done: a < b };
    case '>': return { done: a > b };
    case '<=': return { done: a <= b };
    case '>=': return { done: a >= b };
    case '=':
    case '==': return { done: a === b };
    case '!=': return { done: a !== b };
    default: return invalid(`operator ${operator}`);
  }
}

function unary(operator: string, value: Value): Step {
  if (operator === '-') return { done: isPercent(value) ? percent(-value.percent) : -toNumber(value) };
  if (operator === '+') return { done: toNumber(value) };
  if (operator === '!') return { done: !isTruthy(value) };
  return invalid(`operator ${operator}`);
}

function literal(node: Node): Step {
  const value = node.value;
  if (typeof value === 'number' || typeof value === 'boolean') return { done: value };
  if (typeof value === 'string') return invalid('only numbers are supported');
  return invalid(`unsupported syntax ${node.type}`);
}

function call(frame: Frame): Step {
  const node = frame.node;
  const callee = node.callee as Node;
  if (callee.type !== 'Identifier') return invalid('unknown function');
  const name = callee.name as string;
  const args = node.arguments as Node[];
  const values = frame.values;
  if (frame.step === 0) {
    if (!LAZY_FUNCTIONS.has(name)) {
      const fn = numberFunction(name);
      if (fn instanceof VariableError) return { error: fn };
    }
    const countError = argumentCountError(name, args.length);
    if (countError !== null) return { error: countError };
  }
  frame.step += 1;
  if (name === 'if') {
    if (values.length === 0) return { push: args[0]! };
    if (values.length === 1) return { push: isTruthy(values[0]!) ? args[1]! : args[2]! };
    return { done: values[1]! };
  }
  if (name === 'match') return matchStep(frame, args);
  if (values.length < args.length) return { push: args[values.length]! };
  const fn = numberFunction(name) as Exclude<ReturnType<typeof numberFunction>, VariableError>;
  try {
    return { done: fn.apply(values.map(toNumber)) };
  } catch (error) {
    if (error instanceof VariableError) return { error };
    throw error;
  }
}

/** `match(x; v1; r1; v2; r2; …; default)`: the values are compared in order, a lone last one is the default. */
function matchStep(frame: Frame, args: readonly Node[]): Step {
  const values = frame.values;
  if (frame.chosen) return { done: values[values.length - 1]! };
  if (values.length === 0) return { push: args[0]! };
  if (frame.cursor === 0) {
    frame.cursor = 1;
  } else {
    if (toNumber(values[values.length - 1]!) === toNumber(values[0]!)) {
      frame.chosen = true;
      return { push: args[frame.cursor + 1]! };
    }
    frame.cursor += 2;
  }
  if (frame.cursor >= args.length) return invalid('match: no default branch');
  if (frame.cursor === args.length - 1) frame.chosen = true;
  return { push: args[frame.cursor]! };
}

function step(frame: Frame, resolve: Resolver): Step {
  const node = frame.node;
  const values = frame.values;
  switch (node.type) {
    case 'Literal':
      return literal(node);
    case 'Identifier': {
      const outcome = resolve(node.name as string);
      return outcome.error === null ? { done: outcome.value } : { error: outcome.error };
    }
    case PERCENT_NODE:
      return values.length === 0 ? { push: node.argument as Node } : { done: percent(toNumber(values[0]!)) };
    case 'UnaryExpression':
      return values.length === 0 ? { push: node.argument as Node } : unary(node.operator as string, values[0]!);
    case 'BinaryExpression': {
      const operator = node.operator as string;
      if (values.length === 0) return { push: node.left as Node };
      if (operator === '&&' || operator === '||') {
        if (values.length === 1) {
          const left = isTruthy(values[0]!);
          if (operator === '&&' ? !left : left) return { done: left };
          return { push: node.right as Node };
        }
        return { done: isTruthy(values[1]!) };
      }
      if (values.length === 1) return { push: node.right as Node };
      return arithmetic(operator, values[0]!, values[1]!);
    }
    case 'CallExpression':
      return call(frame);
    default:
      return invalid(`unsupported syntax ${node.type}`);
  }
}

function isFiniteValue(value: Value): boolean {
  if (typeof value === 'boolean') return true;
  return Number.isFinite(typeof value === 'number' ? value : value.percent);
}

function newFrame(node: Node): Frame {
  return { node, values: [], step: 0, cursor: 0, chosen: false };
}

/** Evaluates a tree; a final number that is not finite is an error. */
export function evaluateTree(ast: Node, resolve: Resolver): Outcome {
  const stack: Frame[] = [newFrame(ast)];
  for (;;) {
    const frame = stack[stack.length - 1]!;
    const next = step(frame, resolve);
    if ('error' in next) return errorOutcome(next.error);
    if ('push' in next) {
      stack.push(newFrame(next.push));
      continue;
    }
    stack.pop();
    if (stack.length === 0) {
      return isFiniteValue(next.done) ? valueOutcome(next.done) : errorOutcome(new VariableError('invalid', 'result is not a finite number'));
    }
    stack[stack.length - 1]!.values.push(next.done);
  }
}
