/** The most UTF-16 code units sent as a sample of a document for token estimation. */
export const TOKENIZER_SAMPLE_UNITS = 65_536;

/**
 * Cuts `text` to at most 65,536 UTF-16 code units without splitting a surrogate pair: when the last
 * unit kept would be a high surrogate, the cut falls one unit earlier.
 */
export function tokenizerSample(text: string): string {
  if (text.length <= TOKENIZER_SAMPLE_UNITS) return text;
  const last = text.charCodeAt(TOKENIZER_SAMPLE_UNITS - 1);
  const isHighSurrogate = last >= 0xd800 && last <= 0xdbff;
  return text.slice(0, isHighSurrogate ? TOKENIZER_SAMPLE_UNITS - 1 : TOKENIZER_SAMPLE_UNITS);
}
