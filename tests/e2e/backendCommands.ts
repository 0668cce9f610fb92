// Which back-end commands the page under test can reach: tests of features whose commands other
// parts of the back end have not brought yet are marked to be fixed, naming what is missing.
import { test, type Page } from '@playwright/test';

/** The commands of `names` that the back end answers with "Command <name> not found". */
export async function missingCommands(page: Page, names: readonly string[]): Promise<string[]> {
  return page.evaluate(async (commands) => {
    const token = sessionStorage.getItem('ostrel.bridgeToken') ?? '';
    const missing: string[] = [];
    for (const name of commands) {
      const response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', 'x-ostrel-token': token },
        body: '{}',
      });
      if (!response.ok && (await response.text()).includes(`Command ${name} not found`)) missing.push(name);
    }
    return missing;
  }, names);
}

/** Marks the running test to be fixed when the back end lacks any of `names`. */
export async function fixmeWithout(page: Page, names: readonly string[]): Promise<void> {
  const missing = await missingCommands(page, names);
  test.fixme(missing.length > 0, `the back end does not have ${missing.join(', ')} yet`);
}
