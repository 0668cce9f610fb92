// Bytes sent to the back end travel inside JSON as arrays of numbers (0..255); a byte answer
// arrives as the response body itself (a Uint8Array from the transport), or, from an older back
// end or a test's fake, as an array of numbers.

/** The JSON form of bytes: one number per byte. */
export function bytesToJson(bytes: Uint8Array): number[] {
  return Array.from(bytes);
}

/**
 * Bytes from a JSON answer. Accepts an array of numbers (the back end's form) or a byte array already;
 * throws for anything else, so a changed answer shape is not mistaken for an empty file.
 */
export function bytesFromJson(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  if (!Array.isArray(value)) throw new Error('The answer is not a list of bytes.');
  const bytes = new Uint8Array(value.length);
  for (let index = 0; index < value.length; index += 1) {
    const item: unknown = value[index];
    if (typeof item !== 'number' || !Number.isInteger(item) || item < 0 || item > 255) {
      throw new Error('The answer is not a list of bytes.');
    }
    bytes[index] = item;
  }
  return bytes;
}
