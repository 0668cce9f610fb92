// The pre-run dialog of a run started through `useOstrelExecution` that waits for its variables
// (a quick action, a selection-toolbar recipe): submitting runs it with the values, cancelling drops it.

import type { useOstrelExecution } from '../run/useOstrelExecution';
import { PreRunDialog } from './PreRunDialog';

export function ExecutionVariablesDialog({ execution }: { readonly execution: ReturnType<typeof useOstrelExecution> }) {
  const pending = execution.pendingExecution;
  if (pending === null) return null;
  return (
    <PreRunDialog
      recipe={pending.ostrelItem}
      variables={pending.variables}
      qualifiedLabels={pending.qualifiedLabels}
      estimate={pending.estimate}
      onSubmit={(values) => execution.executeWithVariables(values)}
      onCancel={() => execution.cancelExecution()}
    />
  );
}
