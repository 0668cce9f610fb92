import { describe, expect, it } from 'vitest';
import { isBrowserReserved, reachableBinding } from './browserReserved';

describe('bindings a browser keeps', () => {
  it.each([
    ['Cmd+N', true],
    ['Cmd+Shift+O', true],
    ['Cmd+W', true],
    ['Cmd+O', false],
    ['Cmd+S', false],
    ['Cmd+Alt+N', false],
    ['Shift+N', false],
  ])('%s reserved: %s', (text, reserved) => {
    expect(isBrowserReserved(text)).toBe(reserved);
  });

  it('are not shown in a browser and stand in the window', () => {
    expect(reachableBinding('Cmd+N', true)).toBeNull();
    expect(reachableBinding('Cmd+N', false)).toBe('Cmd+N');
    expect(reachableBinding('Cmd+S', true)).toBe('Cmd+S');
    expect(reachableBinding(null, true)).toBeNull();
  });
});
