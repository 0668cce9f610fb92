// Writes the manual's index into the built page as docs/index.json.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';
import { buildManualIndex } from './buildManual';

/** The program's version, as the build declares it in the top CMakeLists.txt. */
export function programVersion(repoRoot: string): string {
  const match = /project\(\s*ostrel\s+VERSION\s+([0-9.]+)/.exec(readFileSync(join(repoRoot, 'CMakeLists.txt'), 'utf8'));
  if (match === null) throw new Error('The program version was not found in CMakeLists.txt.');
  return match[1]!;
}

export function manualPlugin(webRoot: string): Plugin {
  return {
    name: 'ostrel-manual',
    generateBundle() {
      const index = buildManualIndex(join(webRoot, 'manual', 'articles'), programVersion(join(webRoot, '..')), new Date(), join(webRoot, 'public'));
      this.emitFile({ type: 'asset', fileName: 'docs/index.json', source: JSON.stringify(index) });
    },
  };
}
