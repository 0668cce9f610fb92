import { describe, expect, it } from 'vitest';
import { releaseNotes } from './releaseNotes';

describe('releaseNotes', () => {
  it('groups the changes in the fixed order and leaves empty groups out', () => {
    const notes = releaseNotes(
      { version: '1.6.1', entry: { maintenance: false, changes: [{ type: 'fixed', text: 'F1' }, { type: 'added', text: 'A1' }, { type: 'fixed', text: 'F2' }] } },
      null,
    );
    expect(notes).toEqual({ kind: 'changes', version: '1.6.1', groups: [{ label: 'Added', texts: ['A1'] }, { label: 'Fixed', texts: ['F1', 'F2'] }] });
  });

  it.each([
    [{ version: '', entry: { maintenance: true, changes: [{ type: 'added' as const, text: 'hidden' }] } }, '1.6.0', { kind: 'maintenance', version: '1.6.0' }],
    [{ version: '1.6.1', entry: null }, '1.6.1', null],
    [null, '1.6.1', null],
  ])('%j', (changelog, version, expected) => expect(releaseNotes(changelog, version)).toEqual(expected));
});
