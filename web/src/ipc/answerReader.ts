// Reading a command's answer as the type the page expects, checked rather than cast: a reader
// looks at the value's shape (the kind of value, and the fields it names) and fails with a sentence
// that names the command and the place in the answer, so that a changed answer is a clear error
// where it arrives, not an `undefined` met somewhere later.
//
//   const copy = readAnswer('duplicate_ostrel', await ostrels.duplicate(id), shaped<OstrelItem>({ id: aString, name: aString }));
//
// `shaped` checks the fields it is given and passes the others on as they came: each call site
// names what it relies on.

import { IpcError } from './answer';

/** Reads `value` (found at `at` in an answer) as a T, or throws `AnswerShapeFault`. */
export type Reader<T> = (value: unknown, at: string) => T;

/** A value of another shape than the reader's, at `at`. */
export class AnswerShapeFault extends Error {
  readonly at: string;
  readonly expected: string;

  constructor(at: string, expected: string) {
    super(`${at} is not ${expected}`);
    this.name = 'AnswerShapeFault';
    this.at = at;
    this.expected = expected;
  }
}

/**
 * The answer of `command` read by `reader`. Throws an `IpcError` whose message says the answer could
 * not be read and where ("Ostrel's answer to duplicate_ostrel could not be read: answer.id is not a
 * string.").
 */
export function readAnswer<T>(command: string, value: unknown, reader: Reader<T>): T {
  try {
    return reader(value, 'answer');
  } catch (error) {
    if (!(error instanceof AnswerShapeFault)) throw error;
    throw new IpcError(command, 200, `Ostrel's answer to ${command} could not be read: ${error.message}.`);
  }
}

const kind =
  <T>(expected: string, test: (value: unknown) => boolean): Reader<T> =>
  (value, at) => {
    if (!test(value)) throw new AnswerShapeFault(at, expected);
    return value as T;
  };

export const aString: Reader<string> = kind('a string', (value) => typeof value === 'string');
export const aNumber: Reader<number> = kind('a number', (value) => typeof value === 'number' && Number.isFinite(value));
export const aBoolean: Reader<boolean> = kind('true or false', (value) => typeof value === 'boolean');
/** Any value, unchecked (for a field the caller reads with checks of its own). */
export const anything: Reader<unknown> = (value) => value;

/** A value read by `reader`, or null (an absent answer is null too). */
export const nullable =
  <T>(reader: Reader<T>): Reader<T | null> =>
  (value, at) =>
    value === null || value === undefined ? null : reader(value, at);

/** A field that may be absent (or null); present, it is read by `reader`. */
export const optional =
  <T>(reader: Reader<T>): Reader<T | undefined> =>
  (value, at) =>
    value === null || value === undefined ? undefined : reader(value, at);

/** An array whose every item is read by `item`. */
export const listOf =
  <T>(item: Reader<T>): Reader<T[]> =>
  (value, at) => {
    if (!Array.isArray(value)) throw new AnswerShapeFault(at, 'a list');
    value.forEach((entry: unknown, index) => item(entry, `${at}[${index}]`));
    return value as T[];
  };

type FieldReaders<T> = { readonly [K in keyof T]?: Reader<T[K]> };

/** An object (not an array) whose named fields are read by their readers; other fields pass as they came. */
export const shaped =
  <T extends object>(fields: FieldReaders<T> = {}): Reader<T> =>
  (value, at) => {
    if (value === null || typeof value !== 'object' || Array.isArray(value)) throw new AnswerShapeFault(at, 'an object');
    const record = value as Record<string, unknown>;
    for (const [key, reader] of Object.entries(fields) as [string, Reader<unknown> | undefined][]) {
      reader?.(record[key], `${at}.${key}`);
    }
    return value as T;
  };

/** The first of `readers` that reads the value. */
export const oneOf =
  <T>(expected: string, ...readers: Reader<T>[]): Reader<T> =>
  (value, at) => {
    for (const reader of readers) {
      try {
        return reader(value, at);
      } catch (error) {
        if (!(error instanceof AnswerShapeFault)) throw error;
      }
    }
    throw new AnswerShapeFault(at, expected);
  };
