// The functions a formula may call that take plain numbers: min, max, round and clamp. `if` and
// `match` evaluate only the branch they choose, so the evaluator runs them itself.

import { VariableError } from './values';

export const LAZY_FUNCTIONS = new Set(['if', 'match']);

interface NumberFunction {
  readonly arity: readonly [number, number];
  apply(args: readonly number[]): number;
}

const NUMBER_FUNCTIONS: Record<string, NumberFunction> = {
  min: { arity: [1, Infinity], apply: (args) => Math.min(...args) },
  max: { arity: [1, Infinity], apply: (args) => Math.max(...args) },
  round: {
    arity: [1, 2],
    apply: ([x, digits]) => {
      const places = Math.trunc(digits ?? 0);
      if (!(places >= 0 && places <= 12)) throw new VariableError('invalid', 'round: digits out of range');
      const scale = 10 ** places;
      // Math.round takes halves towards positive infinity: round(-2.5) is -2.
      return Math.round(x! * scale) / scale;
    },
  },
  clamp: { arity: [3, 3], apply: ([x, lo, hi]) => Math.min(Math.max(x!, lo!), hi!) },
};

function arityMessage(name: string, [low, high]: readonly [number, number]): string {
  if (high === Infinity) return `${name}: expected arguments`;
  return `${name}: expected ${low === high ? low : `${low}-${high}`} arguments`;
}

/** The function of that name, or the error for an unknown name. */
export function numberFunction(name: string): NumberFunction | VariableError {
  if (!Object.hasOwn(NUMBER_FUNCTIONS, name)) return new VariableError('invalid', `unknown function ${name}`);
  return NUMBER_FUNCTIONS[name]!;
}

/** The error for a wrong number of arguments, or null when the count is allowed. */
export function argumentCountError(name: string, count: number): VariableError | null {
  if (name === 'if') return count === 3 ? null : new VariableError('invalid', 'if: expected 3 arguments');
  if (name === 'match') return count >= 2 ? null : new VariableError('invalid', 'match: expected at least 2 arguments');
  const fn = NUMBER_FUNCTIONS[name]!;
  return count >= fn.arity[0] && count <= fn.arity[1] ? null : new VariableError('invalid', arityMessage(name, fn.arity));
}
