// Browser measurements of the page (../bench/editor), through `ostrel serve` like the browser tests.
import { defineConfig } from '@playwright/test';
import base from './playwright.config';

export default defineConfig({
  ...base,
  // One at a time: the measurements must not share the machine with each other.
  workers: 1,
  testDir: '../bench',
  testMatch: '**/*.bench.ts',
  reporter: [['list']],
});
