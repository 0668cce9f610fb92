/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { licencesPlugin } from './licences/licencesPlugin';
import { manualPlugin } from './manual/manualPlugin';

// The page is served from the executable's embedded assets at the root of its origin, under a
// custom scheme and from the browser bridge under http. Its files are named from that root, so that
// a page reached under an address that names no file (one of its own views) still finds them.
export default defineConfig({
  base: '/',
  plugins: [react(), licencesPlugin(__dirname), manualPlugin(__dirname)],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    sourcemap: false,
    // One embedded bundle: the assets are read from memory, so splitting for the network gains nothing
    // at start-up, while rarely used modules are still split off by dynamic imports.
    chunkSizeWarningLimit: 4096,
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx', 'licences/**/*.test.ts', 'manual/**/*.test.ts'],
    environment: 'node',
    setupFiles: ['./vitest.setup.ts'],
    // The limits bound a hang, far above what a test needs on a loaded machine of two cores.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    expect: { poll: { timeout: 30_000 } },
  },
});
