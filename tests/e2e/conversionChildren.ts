// The conversion children a test's back end has started: each names itself "ostrel-convert" once it
// has taken its file, and its parent's environment names the back end's own data folder.

import { readdirSync, readFileSync } from 'node:fs';

/** The pids of the conversion children whose parent runs on the data folder `dataDir`. */
export function convertingChildren(dataDir: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (!stat.includes('(ostrel-convert)')) continue;
      const parent = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      if (readFileSync(`/proc/${parent}/environ`, 'utf8').includes(`OSTREL_DATA_DIR=${dataDir}\0`)) found.push(Number(entry));
    } catch {
      // A process that ended while it was read.
    }
  }
  return found;
}
