// The arrow keys in the omnibox's field recall the earlier inputs (recall.ts): Up on the first
// line goes back one, Down on the last line forward again, and past the newest one the text typed
// before the recall began comes back. Typing, or another document, ends the recall.

import { useRef, type KeyboardEvent } from 'react';
import type { ChatEntry, QueuedChatMessage } from '../types';
import { recallList } from './recall';

export function useRecall(entries: readonly ChatEntry[], queue: readonly QueuedChatMessage[], show: (text: string) => void) {
  const recall = useRef<{ list: string[]; index: number; draft: string } | null>(null);
  return {
    reset(): void {
      recall.current = null;
    },
    /** Takes an ArrowUp or ArrowDown in the field holding `text` with nothing selected. */
    key(event: KeyboardEvent<HTMLTextAreaElement>, text: string): void {
      const caret = event.currentTarget.selectionStart;
      if (event.key === 'ArrowUp' && !text.slice(0, caret).includes('\n')) {
        if (recall.current === null) {
          const list = recallList(entries, queue);
          if (list.length === 0) return;
          recall.current = { list, index: list.length, draft: text };
        }
        const state = recall.current;
        if (state.index === 0) return;
        event.preventDefault();
        state.index -= 1;
        show(state.list[state.index]!);
      } else if (event.key === 'ArrowDown' && recall.current !== null && !text.slice(caret).includes('\n')) {
        event.preventDefault();
        const state = recall.current;
        state.index += 1;
        if (state.index >= state.list.length) {
          recall.current = null;
          show(state.draft);
        } else show(state.list[state.index]!);
      }
    },
  };
}
