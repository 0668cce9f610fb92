// Browser tests of the page, driven through `ostrel serve` in Debian's Chromium.
//
// The tests live in ../tests/e2e; the global setup there starts the back end once for the run. One
// worker: the tests share that back end, and its bridge serves one page session at a time.
import { defineConfig } from '@playwright/test';

const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export default defineConfig({
  testDir: '../tests/e2e',
  testMatch: '**/*.e2e.ts',
  globalSetup: '../tests/e2e/global-setup.ts',
  outputDir: './test-results',
  workers: 1,
  fullyParallel: false,
  // CI tries a failed browser test again: a slow machine can miss a wait limit of a browser test.
  retries: process.env.CI ? 2 : 0,
  timeout: 30_000,
  expect: { timeout: 10_000 },
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    headless: true,
    // Each browser launch gets its own fresh temporary profile; nothing downloads a browser.
    launchOptions: {
      executablePath: process.env.OSTREL_CHROMIUM ?? '/usr/bin/chromium',
      args: chromiumArgs,
    },
    trace: 'off',
    screenshot: 'only-on-failure',
  },
});
