// Bytes cross to the back end and back as they are: sent beside their arguments (transport.ts,
// `withBytes`), answered as the response body itself (a Uint8Array from the transport). A test's
// fake may still answer an array of numbers.

/**
 * The bytes of an answer. Accepts a byte array (the back end's form) or an array of numbers (a
 * fake's); throws for anything else, so a changed answer shape is not mistaken for an empty file.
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

/** A PDF export's file and the sentences the user is told beside it (characters drawn as boxes). */
export interface ExportedPdf {
  readonly pdf: Uint8Array;
  readonly warnings: readonly string[];
}

/** export_to_pdf's answer: one line of JSON, {"warnings":[...]}, a line feed, then the PDF's bytes. */
export function exportedPdf(answer: unknown): ExportedPdf {
  const bytes = bytesFromJson(answer);
  const lineEnd = bytes.indexOf(10);
  if (lineEnd < 0) throw new Error('The PDF export gave no PDF.');
  const head: unknown = JSON.parse(new TextDecoder().decode(bytes.subarray(0, lineEnd)));
  const listed = typeof head === 'object' && head !== null ? (head as { warnings?: unknown }).warnings : undefined;
  const warnings = Array.isArray(listed) ? listed.filter((item): item is string => typeof item === 'string') : [];
  return { pdf: bytes.subarray(lineEnd + 1), warnings };
}
