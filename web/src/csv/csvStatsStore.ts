// The figures of the CSV view shown in the status bar: row and column counts and the selected cell.

import { create } from 'zustand';

export interface CsvStats {
  readonly path: string;
  readonly rows: number;
  readonly columns: number;
  readonly selectedCell: string | null;
}

export const useCsvStatsStore = create<{ stats: CsvStats | null; set(stats: CsvStats | null): void }>()((set) => ({
  stats: null,
  set: (stats) => set({ stats }),
}));
