// The page's import structure: no file takes part in an import circle, no import runs up the
// floors, and no folder cycle ties features together. The figures come from
// scripts/import-graph.mjs, which reads the sources as they are.

import { describe, expect, it } from 'vitest';
import { figures, floorOf, folderOf, importGraph } from '../scripts/import-graph.mjs';

// The feature folders that every file outside them enters through their api.ts alone, from any
// floor. A folder joins the list once nothing walks round its door.
const ONLY_THROUGH_API = ['calculations', 'charts'];

/** The imports into those folders from outside them that skip their api.ts, as "from -> to", sorted. */
function pastTheDoor(): string[] {
  const past: string[] = [];
  for (const [from, targets] of importGraph() as Map<string, Set<string>>) {
    for (const to of targets) {
      const folder = folderOf(to);
      if (ONLY_THROUGH_API.includes(folder) && folderOf(from) !== folder && to !== `${folder}/api.ts`) past.push(`${from} -> ${to}`);
    }
  }
  return past.sort();
}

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

  it('enters the folders that hold to their front door only through their api.ts', () => {
    expect(pastTheDoor()).toEqual([]);
  });

  it('has no folder cycle: the folders import one another in one order', () => {
    expect(result.folderSets.map((set: string[]) => set.join(' '))).toEqual([]);
  });
});
