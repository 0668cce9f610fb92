// What the batch commands answer, and the retry token the page keeps with a result. The token is
// made (and signed) by the back end: the page reads only the fields below and sends it back as it
// came, with the run's execution context beside it.

import type { OutputType } from '../../ostrelResults/api';
import type { ExecutionContext } from '../run/runOstrel';

export interface BatchRetryToken {
  readonly ostrel_id: string;
  readonly failed: readonly unknown[];
  readonly preserved: readonly unknown[];
  /** The run's context with its content emptied; the page adds it, the back end never reads it. */
  readonly context?: ExecutionContext;
  readonly [field: string]: unknown;
}

export interface BatchResult {
  readonly content: string;
  readonly output_type: OutputType;
  readonly failed_sections?: readonly unknown[];
  readonly cancelled?: boolean;
  readonly cut_off?: boolean;
  readonly retry?: BatchRetryToken | null;
}

/** How many sections failed, of how many. */
export interface BatchPartial {
  readonly failed: number;
  readonly total: number;
}
