// A condition shown for a while: true from `since` (ms) until `duration` later, re-rendering when
// the time is up; a `since` of null (the condition changed again) ends it at once.

import { useEffect, useState } from 'react';

export function useFlash(since: number | null, duration: number): boolean {
  const [, setTick] = useState(0);
  const remaining = since === null ? 0 : since + duration - Date.now();
  // The timer is set again only when the flash starts or ends, not at every drawing.
  useEffect(() => {
    if (remaining <= 0) return undefined;
    const timer = setTimeout(() => setTick((tick) => tick + 1), remaining);
    return () => clearTimeout(timer);
  }, [since, remaining > 0]); // eslint-disable-line react-hooks/exhaustive-deps
  return remaining > 0;
}

/** When `busy` last fell to false (ms); null while busy and before it ever fell. */
export function useFallTime(busy: boolean): number | null {
  const [wasBusy, setWasBusy] = useState(busy);
  const [fellAt, setFellAt] = useState<number | null>(null);
  if (wasBusy !== busy) {
    setWasBusy(busy);
    setFellAt(busy ? null : Date.now());
  }
  return fellAt;
}
