// How the chat writes dates, durations, tool names and the digest of a long text.

import { catalogueLabel } from './chatTools';

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function dateOf(text: string): Date | null {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** "Mar 5, 2026"; null for an invalid date. */
export function shortDate(text: string): string | null {
  const date = dateOf(text);
  return date === null ? null : `${MONTHS[date.getMonth()]} ${date.getDate()}, ${date.getFullYear()}`;
}

/** "Mar 5, 2026, 3:07 PM"; null for an invalid date. */
export function dateTime(text: string): string | null {
  const date = dateOf(text);
  if (date === null) return null;
  const hours = date.getHours();
  const minutes = String(date.getMinutes()).padStart(2, '0');
  return `${shortDate(text)}, ${hours % 12 === 0 ? 12 : hours % 12}:${minutes} ${hours < 12 ? 'AM' : 'PM'}`;
}

/** "950ms", "59.9s", "1m 0s". */
export function duration(ms: number): string {
  if (ms < 1000) return `${Math.round(ms)}ms`;
  const tenths = Math.round(ms / 100) / 10;
  if (tenths < 60) return `${tenths.toFixed(1)}s`;
  const seconds = Math.round(ms / 1000);
  return `${Math.floor(seconds / 60)}m ${seconds % 60}s`;
}

const capitalisedWords = (id: string) =>
  id
    .split('-')
    .map((word) => (word === '' ? word : word[0]!.toUpperCase() + word.slice(1)))
    .join(' ');

/** The badge label of a tool call. */
export function toolLabel(toolName: string, input: unknown): string {
  if (toolName === 'execute_ostrel' && typeof input === 'object' && input !== null && typeof (input as { ostrel_id?: unknown }).ostrel_id === 'string') {
    return capitalisedWords((input as { ostrel_id: string }).ostrel_id);
  }
  return catalogueLabel(toolName) ?? toolName.replace(/_/g, ' ');
}

/** "~120 words · 2 sections": words, and headings outside fenced code when there are two or more. */
export function textDigest(text: string): string {
  const words = text.split(/\s+/).filter((word) => word !== '').length;
  let headings = 0;
  let fence: string | null = null;
  for (const line of text.split('\n')) {
    const opener = /^(```|~~~)/.exec(line.trimStart());
    if (opener !== null) {
      if (fence === null) fence = opener[1]!;
      else if (opener[1] === fence) fence = null;
      continue;
    }
    if (fence === null && /^#{1,6} /.test(line)) headings += 1;
  }
  const base = `~${words} ${words === 1 ? 'word' : 'words'}`;
  return headings >= 2 ? `${base} · ${headings} sections` : base;
}

export const MEMORY_RULE_LIMIT = 10;

/** The memory rules after undoing a turn's added rules, given the rules the document holds now. */
export function rulesAfterUndo(before: readonly string[], added: readonly string[], current: readonly string[]): string[] {
  const kept = current.filter((rule) => !added.includes(rule));
  const newer = current.filter((rule) => !before.includes(rule)).length;
  const room = Math.max(0, before.length + newer - MEMORY_RULE_LIMIT);
  let evicted = 0;
  while (evicted < before.length && !current.includes(before[evicted]!)) evicted += 1;
  return [...before.slice(0, Math.min(evicted, room)), ...kept].slice(-MEMORY_RULE_LIMIT);
}
