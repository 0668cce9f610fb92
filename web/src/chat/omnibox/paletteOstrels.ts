// The Ostrels the palette offers and what picking one does. The Ostrel catalogue installs its source
// here; without one the palette offers the slash commands alone.

import type { OstrelItem } from './slashCommands';

export interface PaletteOstrelSource {
  readonly recent: readonly OstrelItem[];
  readonly ostrels: readonly OstrelItem[];
  readonly loadingOstrels: boolean;
}

const NONE: PaletteOstrelSource = { recent: [], ostrels: [], loadingOstrels: false };

let source: () => PaletteOstrelSource = () => NONE;
let onPick: (ostrelId: string, documentId: string | null) => void = (ostrelId) => console.warn('Ostrel not found:', ostrelId);

export function setPaletteOstrels(next: () => PaletteOstrelSource, pick: (ostrelId: string, documentId: string | null) => void): void {
  source = next;
  onPick = pick;
}

export const paletteOstrels = (): PaletteOstrelSource => source();
export const pickOstrel = (ostrelId: string, documentId: string | null): void => onPick(ostrelId, documentId);
