// The conversion flows as the page's views call them, with the page's own services; a finished
// conversion refreshes the pairing of the selected file.

import { parseFile } from '../ipc/files';
import { useDocumentsStore } from '../stores/documentsStore';
import { pageConversionServices } from './conversionServices';
import { convertToMarkdown, reconvertFromSource } from './convertFlow';
import { usePairingStore, type PairingServices } from './pairingStore';

export const pagePairingServices = (): PairingServices => {
  const services = pageConversionServices();
  return { parseFile, findConvertedMarkdown: services.findConvertedMarkdown };
};

export function refreshPairing(path: string | null = useDocumentsStore.getState().selectedPath): Promise<void> {
  return usePairingStore.getState().select(path, pagePairingServices());
}

export async function convertFile(sourcePath: string): Promise<void> {
  await convertToMarkdown(sourcePath, pageConversionServices());
  await refreshPairing();
}

export async function reconvertFile(copyPath: string, sourcePath: string): Promise<void> {
  await reconvertFromSource(copyPath, sourcePath, pageConversionServices());
  await refreshPairing();
}
