// Takes the manual's pictures (../docs/pictures) from the running program, through `ostrel serve`
// like the browser tests, into public/docs/assets/.
import { defineConfig } from '@playwright/test';
import base from './playwright.config';

export default defineConfig({
  ...base,
  workers: 1,
  testDir: '../docs/pictures',
  testMatch: '**/*.pictures.ts',
  globalSetup: undefined,
  retries: 0,
});
