import { useEffect, useState } from 'react';
import { appMenu } from '../ipc/api';
import { useKeybindingsStore } from '../stores/keybindingsStore';
import { acceleratorMap, ChangeSender, ostrelMenuItems } from './menuSync';
import type { OstrelEntry } from './bindings';

/** Keeps the native menu's accelerators and Ostrel entries in step with the page. */
export function useMenuSync(catalogue: readonly OstrelEntry[] = []) {
  const overrides = useKeybindingsStore((state) => state.overrides);
  const [accelerators] = useState(() => new ChangeSender(appMenu.setAccelerators, '[useMenuAccelerators] native menu rebuild failed'));
  const [ostrels] = useState(() => new ChangeSender(appMenu.setOstrels, '[useMenuOstrels] native menu rebuild failed'));

  useEffect(() => {
    void accelerators.offer(acceleratorMap(overrides), Object.keys(overrides).length === 0);
  }, [accelerators, overrides]);

  useEffect(() => {
    void ostrels.offer(ostrelMenuItems(catalogue), catalogue.length === 0);
  }, [ostrels, catalogue]);
}
