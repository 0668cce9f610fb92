import { describe, expect, it } from 'vitest';
import { IpcError } from './answer';
import { aBoolean, aNumber, anything, aString, listOf, nullable, oneOf, optional, readAnswer, shaped, type Reader } from './answerReader';

interface Item {
  readonly id: string;
  readonly size: number;
  readonly tags?: readonly string[];
  readonly extra?: unknown;
}

const item = shaped<Item>({ id: aString, size: aNumber, tags: optional(listOf(aString)) });

describe('readAnswer', () => {
  it('passes an answer of the expected shape through as it came, unnamed fields included', () => {
    const value = { id: 'a', size: 3, tags: ['x'], extra: { kept: true } };
    expect(readAnswer('get_item', value, item)).toBe(value);
    expect(readAnswer('get_item', null, nullable(item))).toBeNull();
    expect(readAnswer('get_item', undefined, nullable(item))).toBeNull();
    expect(readAnswer('list', [1, 'a'], listOf(anything))).toEqual([1, 'a']);
    expect(readAnswer('flag', false, aBoolean)).toBe(false);
  });

  const refusals: [string, unknown, Reader<unknown>, string][] = [
    ['a list in place of an object', [], item, 'answer is not an object'],
    ['null where no null is allowed', null, item, 'answer is not an object'],
    ['a field of another type', { id: 5, size: 1 }, item, 'answer.id is not a string'],
    ['a missing field', { id: 'a' }, item, 'answer.size is not a number'],
    ['an item of a list', { id: 'a', size: 1, tags: ['x', 2] }, item, 'answer.tags[1] is not a string'],
    ['a number that is not finite', { id: 'a', size: Number.NaN }, item, 'answer.size is not a number'],
    ['none of several shapes', 'text', oneOf<unknown>('a list or an object', listOf(anything), shaped()), 'answer is not a list or an object'],
  ];

  it.each(refusals)('refuses %s with a sentence naming the command and the place', (_case, value, reader, place) => {
    let thrown: unknown;
    try {
      readAnswer('get_item', value, reader);
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toBeInstanceOf(IpcError);
    expect((thrown as IpcError).command).toBe('get_item');
    expect((thrown as IpcError).message).toBe(`Ostrel's answer to get_item could not be read: ${place}.`);
  });
});
