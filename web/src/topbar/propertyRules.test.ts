import { describe, expect, it } from 'vitest';
import { addTag, formatDetailDate, formatPropertyValue, KEY_DUPLICATE, KEY_INVALID, KEY_RESERVED, parsePropertyValue, propertyKeyError } from './propertyRules';

describe('document properties', () => {
  it('adds tags trimmed and in lower case, once', () => {
    expect(addTag([], '  Urgent ')).toEqual(['urgent']);
    expect(addTag(['urgent'], 'URGENT')).toBeNull();
    expect(addTag([], '   ')).toBeNull();
  });

  it('reads a comma-separated value as a list of its non-empty parts', () => {
    expect(parsePropertyValue('a, b,,c')).toEqual(['a', 'b', 'c']);
    expect(parsePropertyValue('  plain ')).toBe('plain');
    expect(formatPropertyValue(['a', 'b'])).toBe('a, b');
    expect(formatPropertyValue('')).toBe('(empty)');
  });

  it('tests a new key in order: reserved, form, duplicate', () => {
    expect(propertyKeyError('title', [])).toBe(KEY_RESERVED);
    expect(propertyKeyError('2nd', [])).toBe(KEY_INVALID);
    expect(propertyKeyError('client', [{ key: 'client', value: 'x' }])).toBe(KEY_DUPLICATE);
    expect(propertyKeyError(' client ', [])).toBeNull();
  });

  it('formats dates and passes through what it cannot read', () => {
    expect(formatDetailDate('2024-03-05T14:07:00')).toMatch(/5 Mar 2024|Mar 5, 2024/);
    expect(formatDetailDate('not a date')).toBe('not a date');
  });
});
