// Model answers often wrap their JSON in a fenced block, with prose around it.

const FENCE = /```(?:json)?\s*([\s\S]*?)```/;

/** The inner text of the first fenced block, trimmed, or else the whole text trimmed. */
export function unfence(raw: string): string {
  const trimmed = raw.trim();
  const match = FENCE.exec(trimmed);
  return match === null ? trimmed : (match[1] ?? '').trim();
}
