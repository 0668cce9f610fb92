// Whether an export is running, and whether the "Export Document" dialog is open.

import { create } from 'zustand';

interface ExportState {
  dialogOpen: boolean;
  isExporting: boolean;
  openDialog(): void;
  closeDialog(): void;
  setExporting(running: boolean): void;
}

export const useExportStore = create<ExportState>()((set) => ({
  dialogOpen: false,
  isExporting: false,
  openDialog: () => set({ dialogOpen: true }),
  closeDialog: () => set({ dialogOpen: false }),
  setExporting: (running) => set({ isExporting: running }),
}));
