// Page benchmarks run under Vitest (../bench/**/*.benchmark.ts); the browser ones use Playwright.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  resolve: {
    // The benchmark files live outside the page's folder, so the page's packages are named here.
    alias: [{ find: /^(vitest|@codemirror\/state)$/, replacement: '$1', customResolver: (id) => fileURLToPath(import.meta.resolve(id)) }],
  },
  test: {
    dir: '..',
    benchmark: { include: ['bench/**/*.benchmark.ts'] },
    environment: 'node',
  },
});
