// The failure of an Ostrel run, with a code the cards read and whether running it again can help.

export type OstrelErrorCode = 'RENDER_ERROR' | 'LLM_ERROR' | 'PROVIDER_ERROR' | 'TIMEOUT' | 'QUOTA_EXCEEDED' | 'REFUSED' | 'PARSE_ERROR';

export class OstrelExecutionError extends Error {
  readonly code: OstrelErrorCode;
  readonly ostrelId: string;
  readonly recoverable: boolean;
  /** The text the failure came with, shown under a disclosure, when the message is the user's sentence for it. */
  readonly detail: string | null;

  constructor(message: string, code: OstrelErrorCode, ostrelId: string, recoverable: boolean, detail: string | null = null) {
    super(message);
    this.name = 'OstrelExecutionError';
    this.code = code;
    this.ostrelId = ostrelId;
    this.recoverable = recoverable;
    this.detail = detail;
  }
}

export const CUT_OFF_MESSAGE = 'The answer was cut off at the length limit. Run it again, or run it on a smaller part of the document.';
export const REFUSED_MESSAGE = 'The cloud model declined to run this Ostrel on this text. Run it with the local model instead.';
export const FAILED_SECTIONS_MESSAGE =
  'Some sections of the document could not be analysed in one step of this Ostrel. Run it again, or run it on a smaller part of the document.';
export const CANCELLED_MESSAGE = 'Chain execution cancelled';
export const CLOUD_AUTH_MESSAGE = 'Cloud mode requires authentication';
