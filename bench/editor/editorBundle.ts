// The page-free editors the benchmarks type into beside Ostrel's, bundled for a browser page from
// their entry files with the page's own packages.

import path from 'node:path';
import { build } from 'esbuild';

/** The script of the editor in `folder` (bareEditor: with the page's editor setup; plainEditor: CodeMirror 6 alone). */
export async function editorScript(folder: 'bareEditor' | 'plainEditor'): Promise<string> {
  const result = await build({
    entryPoints: [path.join(__dirname, folder, 'entry.ts')],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2022',
    nodePaths: [path.join(__dirname, '..', '..', 'web', 'node_modules')],
  });
  return result.outputFiles[0]!.text;
}
