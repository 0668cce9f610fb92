// Starts one `ostrel serve` for the whole run with fresh data and configuration folders (the start
// records the acceptance of the legal documents, so the acceptance gate lets every test into the
// application), and hands the back end's origin, the test session's token and the folders to the tests
// in the environment.
import { makeFolders, removeFolders, startBackend } from './backend';

export default async function globalSetup(): Promise<() => Promise<void>> {
  const folders = makeFolders();
  let backend;
  try {
    backend = await startBackend(folders);
  } catch (error) {
    removeFolders(folders);
    throw error;
  }
  process.env.OSTREL_PAGE_ORIGIN = backend.origin;
  process.env.OSTREL_E2E_TOKEN = backend.token;
  process.env.OSTREL_E2E_DATA_DIR = folders.dataDir;
  process.env.OSTREL_E2E_CONFIG_DIR = folders.configDir;
  return async () => {
    await backend.stop();
    removeFolders(folders);
  };
}
