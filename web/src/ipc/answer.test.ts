import { describe, expect, it } from 'vitest';
import { decodeAnswer, errorText, IpcError } from './answer';

describe('decodeAnswer', () => {
  it.each([
    ['"direct"', 'direct'],
    ['null', null],
    ['', null],
    ['{"a":[1,2]}', { a: [1, 2] }],
    ['0', 0],
    ['false', false],
  ])('status 200 with %j gives the JSON value', (body, expected) => {
    expect(decodeAnswer('cmd', 200, body)).toEqual(expected);
  });

  it.each([
    [400, '"Command nope not found"', 'Command nope not found'],
    [500, '"invalid args `key` for command `get_setting`: missing"', 'invalid args `key` for command `get_setting`: missing'],
    [403, '{"message":"Forbidden origin"}', 'Forbidden origin'],
    [502, 'Bad Gateway', 'Bad Gateway'],
    [500, '', 'Ostrel did not carry out the request (HTTP 500).'],
    [500, '[1]', 'Ostrel did not carry out the request (HTTP 500).'],
  ])('status %i with %j rejects with the text', (status, body, message) => {
    let thrown: unknown;
    try {
      decodeAnswer('cmd', status, body);
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toBeInstanceOf(IpcError);
    expect((thrown as IpcError).message).toBe(message);
    expect((thrown as IpcError).status).toBe(status);
  });

  it('a 200 body that is not JSON is a failure, not a value', () => {
    expect(() => decodeAnswer('cmd', 200, '<html>')).toThrow(IpcError);
  });
});

describe('errorText', () => {
  it.each([
    [new Error('boom'), 'boom'],
    ['plain', 'plain'],
    [42, '42'],
    [null, 'null'],
  ])('%j reads as %j', (value, text) => {
    expect(errorText(value)).toBe(text);
  });
});
