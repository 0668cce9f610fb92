// Starts one `ostrel serve` for the whole run with fresh data and configuration folders (the start
// records the acceptance of the legal documents, so the acceptance gate lets every test into the
// application), and hands the page address (with its token) and the folders to the tests in the
// environment.
import { makeFolders, removeFolders, startBackend } from './backend';

export default async function globalSetup(): Promise<() => Promise<void>> {
  const folders = makeFolders();
  let backend;
  try {
    backend = await startBackend(folders);
    new URL(backend.address);
  } catch (error) {
    removeFolders(folders);
    throw error;
  }
  process.env.OSTREL_PAGE_URL = backend.address;
  process.env.OSTREL_E2E_DATA_DIR = folders.dataDir;
  process.env.OSTREL_E2E_CONFIG_DIR = folders.configDir;
  return async () => {
    await backend.stop();
    removeFolders(folders);
  };
}
