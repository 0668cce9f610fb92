// Browser measurements of the page (../bench/editor), through `ostrel serve` like the browser tests.
import { defineConfig } from '@playwright/test';
import base from './playwright.config';

export default defineConfig({
  ...base,
  testDir: '../bench',
  testMatch: '**/*.bench.ts',
  reporter: [['list']],
});
