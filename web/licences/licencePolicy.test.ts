import { describe, expect, it } from 'vitest';
import { permissiveChoice } from './licencePolicy';

describe('permissiveChoice', () => {
  it.each([
    ['MIT', 'MIT'],
    ['ISC', 'ISC'],
    ['OFL-1.1', 'OFL-1.1'],
    ['(MIT OR GPL-3.0-or-later)', 'MIT'],
    ['GPL-2.0-only OR Apache-2.0', 'Apache-2.0'],
    ['MIT AND Zlib', 'MIT AND Zlib'],
    ['(MIT AND (Apache-2.0 OR GPL-3.0))', 'MIT AND Apache-2.0'],
    ['GPL-3.0', null],
    ['MIT AND GPL-3.0', null],
    ['LGPL-2.1 OR GPL-2.0', null],
    ['SEE LICENSE IN LICENSE.txt', null],
    ['', null],
  ])('%j reads as %j', (expression, expected) => {
    expect(permissiveChoice(expression)).toBe(expected);
  });
});
