// The one execution service of the page, reached by components through useOstrelExecutionDispatch.

import { createContext, useContext, type ReactNode } from 'react';
import { cancel, execute } from './execute';
import type { ExecutionRequest } from './executionRequest';

export interface OstrelExecutionDispatch {
  execute(request: ExecutionRequest): string;
  cancel(executionId: string): void;
}

const service: OstrelExecutionDispatch = { execute, cancel };

const ExecutionContext = createContext<OstrelExecutionDispatch | null>(null);

export function OstrelExecutionProvider({ children }: { readonly children: ReactNode }) {
  return <ExecutionContext.Provider value={service}>{children}</ExecutionContext.Provider>;
}

export function useOstrelExecutionDispatch(): OstrelExecutionDispatch {
  const dispatch = useContext(ExecutionContext);
  if (dispatch === null) throw new Error('useOstrelExecutionDispatch must be used within OstrelExecutionProvider');
  return dispatch;
}
