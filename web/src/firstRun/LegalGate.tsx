// Stands in front of the whole application: nothing while the required acceptances are read, only
// the acceptance dialog while any is pending, the application otherwise. A failed read lets the
// application open (the store then stays unsettled, which AI requests check before they start).

import { useEffect, type ReactNode } from 'react';
import { useLegalStore } from './legalStore';
import { LegalAcceptanceDialog } from './LegalAcceptanceDialog';

export function LegalGate({ children }: { readonly children?: ReactNode }) {
  const status = useLegalStore((state) => state.status);
  const pendingCount = useLegalStore((state) => state.pending.length);

  useEffect(() => {
    void useLegalStore.getState().loadRequired();
  }, []);

  if (status === 'idle' || status === 'loading') return null;
  if (pendingCount > 0) return <LegalAcceptanceDialog />;
  return <>{children}</>;
}
