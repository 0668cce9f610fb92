// Telling an answer that stopped at the model's length limit from one that is simply unreadable,
// after its parse failed.

import { scanJson } from './jsonEnd';

/** A failed reading of a model answer; `endedEarly` says the JSON text stopped before its end. */
export class AnswerParseError extends Error {
  readonly endedEarly: boolean;

  constructor(message: string, endedEarly = false) {
    super(message);
    this.name = 'AnswerParseError';
    this.endedEarly = endedEarly;
  }
}

/** Parses JSON; a failure is an `AnswerParseError` that knows whether the text stopped early. */
export function parseJsonAnswer(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    throw new AnswerParseError(message, scanJson(text) === 'truncated');
  }
}

const CUT_OFF_MIN_LENGTH = 500;
const PREVIEW_LENGTH = 300;

/** Logs the failure and answers whether the answer counts as cut off. */
export function isCutOff(outputType: string, raw: string, unfenced: string, error: unknown): boolean {
  const message = error instanceof Error ? error.message : String(error);
  const preview = unfenced.slice(0, PREVIEW_LENGTH).replace(/\s+/g, ' ');
  console.warn('[OstrelProcessor] %s parse failed — raw length=%d, preview=%s, error=%s', outputType, raw.length, preview, message);
  if (raw.trim() === '') return true;
  const endedEarly = error instanceof AnswerParseError && error.endedEarly;
  return raw.length > CUT_OFF_MIN_LENGTH && /^\s*[{[]/.test(unfenced) && endedEarly;
}
