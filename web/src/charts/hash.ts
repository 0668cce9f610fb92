// The 32-bit string hash behind a document's chart seed and the colours of variable names.

export function stringHash(text: string, start: number): number {
  let h = start >>> 0;
  for (let index = 0; index < text.length; index += 1) h = (Math.imul(h, 33) + text.charCodeAt(index)) >>> 0;
  h ^= h >>> 16;
  h = Math.imul(h, 2146121005) >>> 0;
  h ^= h >>> 15;
  h = Math.imul(h, 2221713035) >>> 0;
  h ^= h >>> 16;
  return h >>> 0;
}

/** The seed of a document: its id, else its path, else "unknown", hashed onto the hue wheel. */
export function documentSeed(documentId: string | null | undefined, path?: string | null): number {
  const key = documentId || path || 'unknown';
  return stringHash(key, 5381) % 290;
}
