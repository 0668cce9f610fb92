import { describe, expect, it } from 'vitest';
import { keepBoundingBreaks } from './boundingBreaks';

describe('a replacement of a selection keeps its bounding line breaks', () => {
  it.each([
    ['a triple-clicked paragraph', 'Rent is due in February.\n', 'Rent is due in March.', 'Rent is due in March.\n'],
    ['a paragraph with the blank line after it', 'Rent is due.\n\n', 'Rent is late.\n', 'Rent is late.\n\n'],
    ['a selection that began at a line break', '\nRent is due.', 'Rent is late.', '\nRent is late.'],
    ['Windows line ends', 'Rent is due.\r\n', 'Rent is late.', 'Rent is late.\r\n'],
    ['a replacement that has the breaks already', 'Rent.\n', 'Late rent.\n', 'Late rent.\n'],
    ['a replacement with more breaks than the selection', 'Rent.\n', 'Late rent.\n\n', 'Late rent.\n\n'],
    ['a selection inside a line', 'due in', 'payable by', 'payable by'],
    ['an empty replacement (a deletion)', 'Rent is due.\n', '', ''],
  ])('%s', (_name, selected, replacement, expected) => {
    expect(keepBoundingBreaks(selected, replacement)).toBe(expected);
  });
});
