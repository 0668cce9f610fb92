// The earlier inputs the arrow keys recall: the messages the user typed in the chat, then the queued
// ones, trimmed, without blanks and without a repeat of the one before.

import type { ChatEntry, QueuedChatMessage } from '../types';

export function recallList(entries: readonly ChatEntry[], queue: readonly QueuedChatMessage[]): string[] {
  const typed = entries.filter((entry) => entry.messageType === 'user' && entry.source.type !== 'reply');
  const texts = [...typed.map((entry) => entry.content ?? ''), ...queue.filter((message) => message.reply !== true).map((message) => message.content)];
  const list: string[] = [];
  for (const text of texts.map((item) => item.trim())) {
    if (text === '' || text === list.at(-1)) continue;
    list.push(text);
  }
  return list;
}

/** A queued message's badge text: line breaks as blanks, trimmed, the first 20 characters. */
export function queuePreview(text: string): string {
  const flat = text.replace(/[\r\n]+/g, ' ').trim();
  return flat.length > 20 ? `${flat.slice(0, 20)}…` : flat;
}
