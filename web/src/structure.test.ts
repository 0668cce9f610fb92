// The page's import structure: no file takes part in an import circle, no import runs up the
// floors, and the folder cycles between features only shrink. The figures come from
// scripts/import-graph.mjs, which reads the sources as they are.

import { describe, expect, it } from 'vitest';
import { figures, floorOf, folderOf, importGraph } from '../scripts/import-graph.mjs';

// The imports between feature folders that still close a folder cycle, by importing folder. A new
// one (or a new folder in a cycle) fails; cutting one means taking it off this list, so the list
// says where the page stands and only ever gets shorter.
const CYCLE_EDGES_LEFT: Readonly<Record<string, readonly string[]>> = {
  chat: ['documents', 'markers', 'ostrels', 'playbookCheck', 'stagedEdits'],
  conversion: ['support'],
  docs: ['documents', 'saving'],
  documents: ['conversion', 'docs', 'saving'],
  explorer: ['chat', 'conversion', 'documents', 'ostrels', 'playbookCheck', 'saving', 'search', 'suggestedFixes', 'templateLibrary'],
  export: ['chat'],
  firstRun: ['documents'],
  markers: ['documents', 'ostrels', 'stagedEdits', 'suggestedFixes'],
  models: ['documents', 'support'],
  ostrels: ['chat', 'documents', 'explorer', 'firstRun', 'markers', 'playbookCheck', 'stagedEdits', 'support'],
  placeholders: ['export'],
  playbookCheck: ['chat', 'docs', 'documents', 'explorer', 'markers', 'ostrels', 'stagedEdits', 'suggestedFixes'],
  saving: ['documents'],
  search: ['chat', 'explorer', 'models', 'settings'],
  settings: ['models', 'ostrels', 'support', 'templateLibrary'],
  stagedEdits: ['documents'],
  suggestedFixes: ['documents', 'markers', 'ostrels', 'stagedEdits'],
  support: ['chat'],
  templateLibrary: ['chat', 'docs', 'placeholders', 'playbookCheck'],
};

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

/** The folder imports that close a cycle, as "from -> to", sorted. */
function cycleEdges(): string[] {
  const graph = importGraph();
  const setOf = new Map<string, number>();
  figures(graph).folderSets.forEach((set: string[], index: number) => set.forEach((folder) => setOf.set(folder, index)));
  const edges = new Set<string>();
  for (const [from, targets] of graph as Map<string, Set<string>>) {
    for (const to of targets) {
      const [a, b] = [folderOf(from), folderOf(to)];
      if (a !== b && setOf.has(a) && setOf.get(a) === setOf.get(b)) edges.add(`${a} -> ${b}`);
    }
  }
  return [...edges].sort();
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

  it('closes no folder cycle but those that remain to be cut', () => {
    const left = Object.entries(CYCLE_EDGES_LEFT).flatMap(([from, targets]) => targets.map((to) => `${from} -> ${to}`));
    expect(cycleEdges()).toEqual(left.sort());
  });
});
