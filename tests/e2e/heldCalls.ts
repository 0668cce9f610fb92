// Holding a command's calls in the browser, for a test that looks at what the page shows while a
// call is under way: the tiny model answers within a fraction of a second, sooner than a check
// could look. Held calls go to the back end unchanged once released.
import type { Page } from '@playwright/test';

/** Holds the page's calls of `command` from now on; calling the answer sends them on. */
export async function holdCalls(page: Page, command: string): Promise<() => void> {
  let release = () => {};
  const released = new Promise<void>((resolve) => {
    release = resolve;
  });
  await page.route(`**/ipc/${command}`, async (route) => {
    await released;
    await route.continue();
  });
  return release;
}
