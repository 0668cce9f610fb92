import { expect, test } from '@playwright/test';
import { pageAddress } from './pageAddress';

test('the page starts through the bridge, spends the code of its address and keeps its session out of local storage', async ({ page }) => {
  const address = await pageAddress();
  const code = new URL(address).searchParams.get('code');
  const calls: { command: string; status: number }[] = [];
  // The order the page asks in; answers of calls in flight together may come back in any order.
  const asked: string[] = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/ipc/')) asked.push(decodeURIComponent(url.pathname.slice(5)));
  });
  page.on('response', (response) => {
    const url = new URL(response.url());
    if (url.pathname.startsWith('/ipc/')) calls.push({ command: decodeURIComponent(url.pathname.slice(5)), status: response.status() });
  });

  await page.goto(address);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  await expect(page.getByRole('complementary', { name: 'Explorer' })).toBeVisible();
  await expect(page.locator('[data-testid^="region-error-"]')).toHaveCount(0);

  expect(new URL(page.url()).searchParams.has('code')).toBe(false);
  const stored = await page.evaluate(() => ({
    session: sessionStorage.getItem('ostrel.bridgeToken') ?? '',
    local: Object.keys(localStorage).map((key) => localStorage.getItem(key) ?? ''),
  }));
  expect(stored.session).toMatch(/^[0-9a-f]{64}$/);
  expect(stored.local.some((value) => value.includes(stored.session))).toBe(false);
  // The address left in the history opens nothing any more.
  const again = await page.request.post(new URL('/session', address).href, { data: { code } });
  expect(again.status()).toBe(403);

  await expect.poll(() => calls.some((call) => call.command === 'drain_pending_open_files')).toBe(true);
  // Every call carried the token: a command the back end lacks is refused by name, never as forbidden.
  for (const call of calls) expect([401, 403], `${call.command} answered ${call.status}`).not.toContain(call.status);

  const order = ['get_supported_extensions', 'drain_pending_deeplink_imports', 'get_install_location_issue', 'get_indexing_stats', 'drain_pending_open_files'];
  const firstIndex = order.map((command) => asked.indexOf(command));
  expect(firstIndex.every((index) => index >= 0), JSON.stringify(asked)).toBe(true);
  expect([...firstIndex].sort((a, b) => a - b)).toEqual(firstIndex);
});

test('a reload keeps working with the token kept for the tab', async ({ page }) => {
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  const statuses: number[] = [];
  page.on('response', (response) => {
    if (new URL(response.url()).pathname.startsWith('/ipc/')) statuses.push(response.status());
  });
  await page.reload();
  await expect(page.getByTestId('empty-state')).toBeVisible();
  await expect.poll(() => statuses.length).toBeGreaterThan(0);
  expect(statuses.filter((status) => status === 401 || status === 403)).toEqual([]);
});

test('an address that names no page file opens the page, with its policy and its origin\'s cross-origin header', async ({ page }) => {
  for (const view of ['/settings', '/docs', '/index', '/assets/', '/no/such/view']) {
    const address = new URL(await pageAddress());
    address.pathname = view;
    const response = await page.goto(address.toString());
    expect(response?.status(), view).toBe(200);
    const headers = response!.headers();
    expect(headers['content-type'], view).toContain('text/html');
    expect(headers['content-security-policy'], view).toContain('script-src');
    expect(headers['access-control-allow-origin'], view).toBe(address.origin);
    await expect(page.getByTestId('empty-state'), view).toBeVisible();
    // The page's own files come with the same headers.
    const script = await page.request.get(new URL(await page.locator('script[type="module"]').getAttribute('src') ?? '', address).toString());
    expect(script.headers()['content-type'], view).toContain('javascript');
    expect(script.headers()['access-control-allow-origin'], view).toBe(address.origin);
  }
});
