// The "Max visible" field of the quick actions: blank or not a number means no limit, otherwise
// the whole part of the number, at least 1.

export function parseMaxVisible(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return null;
  return Math.max(1, Math.trunc(value));
}
