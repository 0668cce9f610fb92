// The pre-run dialog of a run that waits for its variables (started from a place without a dialog
// of its own: the palette, the file menu, a shortcut).

import { submitPendingRun, usePendingRunStore } from '../run/startOstrel';
import { PreRunDialog } from './PreRunDialog';

export function PendingRunDialog() {
  const pending = usePendingRunStore((state) => state.pending);
  if (pending === null) return null;
  return (
    <PreRunDialog
      recipe={pending.ostrelItem}
      variables={pending.variables}
      qualifiedLabels={pending.qualifiedLabels}
      estimate={pending.estimate}
      onSubmit={(values) => submitPendingRun(values)}
      onCancel={() => submitPendingRun(null)}
    />
  );
}
