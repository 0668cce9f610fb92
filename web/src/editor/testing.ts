// What tests of the editor's state fields share: an edit applied with the clock standing still.

import type { ChangeSpec, EditorState } from '@codemirror/state';
import { vi } from 'vitest';

/**
 * The state after `changes`. The parser follows an edit within a time budget read from the clock;
 * with the clock still while the edit is applied, a loaded machine cannot leave the syntax tree
 * behind the edit and send a field that reads it down another path.
 */
export function editedWithClockStill(state: EditorState, changes: ChangeSpec): EditorState {
  vi.useFakeTimers({ toFake: ['Date'] });
  try {
    return state.update({ changes }).state;
  } finally {
    vi.useRealTimers();
  }
}
