// Browser tests of the page, driven through `ostrel serve` in Debian's Chromium.
//
// The tests live in ../tests/e2e; the global setup there starts one shared back end per worker (its
// bridge serves one page session at a time), and tests that need a back end of their own start one
// with its own port and folders. The test files run in parallel, as many at once as the machine has
// cores, up to six (OSTREL_E2E_WORKERS overrides); the tests of one file run one after the other.
import { availableParallelism } from 'node:os';
import { defineConfig } from '@playwright/test';

function workerCount(): number {
  const configured = Number(process.env.OSTREL_E2E_WORKERS ?? '');
  if (Number.isInteger(configured) && configured > 0) return configured;
  return Math.max(1, Math.min(availableParallelism(), 6));
}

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
  workers: workerCount(),
  fullyParallel: false,
  // CI tries a failed browser test again; the first failure stays in the report.
  retries: process.env.CI ? 2 : 0,
  // The limits bound a hang, far above what a test needs on a loaded machine: the tests wait for
  // what the page shows, never for a time.
  timeout: 120_000,
  expect: { timeout: 30_000 },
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
