// The values a calculation produces and the error it can raise instead.

/** A percentage as written: `5%` holds 5. */
export interface PercentValue {
  readonly percent: number;
}

export type Value = number | boolean | PercentValue;

export type ErrorKind = 'cycle' | 'div-zero' | 'unresolved' | 'duplicate' | 'parse' | 'dependency' | 'invalid';

const LABELS: Record<ErrorKind, string> = {
  cycle: '#cycle',
  'div-zero': '#div/0',
  unresolved: '#unresolved',
  duplicate: '#duplicate',
  parse: '#syntax',
  dependency: '#ref',
  invalid: '#error',
};

export class VariableError {
  constructor(
    readonly kind: ErrorKind,
    readonly detail?: string,
  ) {}

  get message(): string {
    return this.detail === undefined ? this.kind : `${this.kind}: ${this.detail}`;
  }

  get label(): string {
    return LABELS[this.kind];
  }
}

export function isPercent(value: Value): value is PercentValue {
  return typeof value === 'object';
}

export function percent(number: number): PercentValue {
  return { percent: number };
}

/** The plain number of a value: a percentage is its number over 100, a boolean 1 or 0. */
export function toNumber(value: Value): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'boolean') return value ? 1 : 0;
  return value.percent / 100;
}

export function isTruthy(value: Value): boolean {
  return toNumber(value) !== 0;
}

/** One line's outcome: a value, or the error it raised. */
export type Outcome = { readonly value: Value; readonly error: null } | { readonly value: null; readonly error: VariableError };

export function valueOutcome(value: Value): Outcome {
  return { value, error: null };
}

export function errorOutcome(error: VariableError): Outcome {
  return { value: null, error };
}
