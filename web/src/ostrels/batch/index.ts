export { runWholeBatch, type BatchRunOptions } from './batchRun';
export { retryFailedSections, RETRY_RUNNING, RETRY_SIGN_IN, RETRY_OPEN_DOCUMENT, type RetryAnswer } from './retryFailedSections';
export { partialSummary, retryLine, retryableToken } from './partialSummary';
export { RetryControl } from './RetryControl';
export { retryExecution, useRetryExecution, TOO_LARGE_TO_RETRY } from './retryExecution';
export type { BatchResult, BatchRetryToken, BatchPartial } from './types';
