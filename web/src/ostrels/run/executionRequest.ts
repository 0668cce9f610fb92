// What a run of an Ostrel is asked with: the recipe, its context and destination, the estimate it
// was started from, and the callbacks of its end. Kept apart from the execution so that the batch run
// and the flows that start runs can name a request without importing the run itself.

import type { OstrelItem } from '../catalogue';
import type { LLMError } from '../models/llmError';
import type { InsertDestination } from './executionStore';
import type { DerivedFrom } from './progressCard';
import type { ChainStep, ExecutionContext, OstrelRunOutcome, RunOptions } from './runOstrel';

export interface RetryInfo {
  readonly ostrelId: string;
  readonly ostrelName: string;
  readonly ostrelIcon?: string;
  readonly context: ExecutionContext;
  readonly documentId?: string;
}

export interface ExecutionEstimate {
  readonly will_batch?: boolean;
  readonly execution_available?: boolean;
  readonly local_ctx_unavailable?: boolean;
  readonly chunks?: number;
  readonly actions_min?: number;
  readonly est_tokens?: number;
  readonly chunk_target_tokens?: number;
}

export interface ExecutionRequest {
  readonly ostrelItem: OstrelItem;
  readonly context: ExecutionContext;
  readonly documentId: string;
  readonly filePath: string | null;
  readonly selectionText: string | null;
  readonly destination?: InsertDestination;
  readonly chainSteps?: readonly ChainStep[];
  readonly estimate?: ExecutionEstimate | null;
  readonly derivedFrom?: DerivedFrom;
  readonly skipProgressMessage?: boolean;
  readonly onToken?: (text: string) => void;
  readonly executeOptions?: Partial<RunOptions>;
  readonly onSuccess?: (outcome: OstrelRunOutcome) => void;
  readonly onError?: (error: unknown) => void;
  readonly onActionRequired?: (error: LLMError, retry: RetryInfo) => void;
}
