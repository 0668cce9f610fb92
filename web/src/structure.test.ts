// The page's import structure: no file takes part in an import circle, no import runs up the
// floors, a feature is entered from outside only through its api.ts, and no folder cycle ties the
// folders together. The figures come from scripts/import-graph.mjs, which reads the sources as
// they are.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { figures, floorOf, importGraph } from '../scripts/import-graph.mjs';

describe('the page import structure', () => {
  const result = figures();

  it('has no import circle among its files', () => {
    const circles = result.fileCircles.map((circle: string[]) => circle.join(' '));
    expect(circles).toEqual([]);
  });

  it('has no import running up the floors: the ground, the shared state and the kit import no feature', () => {
    const upward = result.upward.map(([from, to]: [string, string]) => `${from} (${floorOf(from)}) -> ${to} (${floorOf(to)})`);
    expect(upward).toEqual([]);
  });

  it('enters every feature folder from outside it only through its api.ts', () => {
    const past = result.sideDoors.map(([from, to]: [string, string]) => `${from} -> ${to}`);
    expect(past).toEqual([]);
  });

  it('has no folder cycle: the folders import one another in one order', () => {
    expect(result.folderSets.map((set: string[]) => set.join(' '))).toEqual([]);
  });

  it('tells an import past a door and a folder cycle, from a feature and from the host', () => {
    const root = mkdtempSync(join(tmpdir(), 'ostrel-structure-'));
    const files: Record<string, string> = {
      'chat/api.ts': "export { turn } from './turn';",
      'chat/turn.ts': "import { note } from '../markers/api';\nexport const turn = note;",
      'markers/api.ts': "export { note } from './note';",
      'markers/note.ts': "import { turn } from '../chat/turn';\nexport const note = 1;\nexport const again = turn;",
      'app/root.ts': "import { turn } from '../chat/turn';\nimport { note } from '../markers/api';\nexport const both = [turn, note];",
    };
    try {
      for (const [path, text] of Object.entries(files)) {
        mkdirSync(dirname(join(root, path)), { recursive: true });
        writeFileSync(join(root, path), text);
      }
      const found = figures(importGraph(root));
      expect(found.sideDoors.map(([from, to]: [string, string]) => `${from} -> ${to}`).sort()).toEqual(['app/root.ts -> chat/turn.ts', 'markers/note.ts -> chat/turn.ts']);
      expect(found.folderSets).toEqual([['chat', 'markers']]);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});
