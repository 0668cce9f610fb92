// Figures of the page's import structure: file import circles (strongly connected sets of files),
// folder cycles, imports running up the floors and features entered past their api.ts.
//
//   node scripts/import-graph.mjs            the figures
//   node scripts/import-graph.mjs --list     the figures and every offending import
//   node scripts/import-graph.mjs --json     the figures as JSON
//   node scripts/import-graph.mjs --root DIR  the figures of another copy of src/
//
// Tests are left out: they may reach into whatever they test. Type-only imports count, as they tie
// the folders together for a reader all the same.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const SOURCE_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');
const EXTENSIONS = ['.ts', '.tsx'];

// The floors from the bottom up; a file may import from its own floor or any floor below. The
// longest matching prefix decides; a folder named nowhere is a feature.
export const FLOORS = ['ground', 'state', 'kit', 'feature', 'host'];
export const FLOOR_OF_PREFIX = {
  'ipc/': 'ground',
  'files/': 'ground',
  'api/': 'ground',
  'icons/': 'ground',
  'theme/': 'ground',
  'components/': 'ground',
  'stores/': 'state',
  'editor/': 'kit',
  'popups/': 'kit',
  'app/': 'host',
  'documentEditor/': 'host',
  'main.tsx': 'host',
};

export function floorOf(file) {
  let best = '';
  for (const prefix of Object.keys(FLOOR_OF_PREFIX)) {
    if (file.startsWith(prefix) && prefix.length > best.length) best = prefix;
  }
  return best === '' ? 'feature' : FLOOR_OF_PREFIX[best];
}

/** The top folder of a file ("." for a file at the top). */
export function folderOf(file) {
  const slash = file.indexOf('/');
  return slash < 0 ? '.' : file.slice(0, slash);
}

function isTestFile(file) {
  return /\.test\.tsx?$/.test(file) || /\.bench\.tsx?$/.test(file) || file.includes('/testing/') || file.endsWith('/testing.ts') || file.endsWith('.testing.ts');
}

function listSources(root, directory = root, into = []) {
  for (const name of readdirSync(directory)) {
    const path = join(directory, name);
    if (statSync(path).isDirectory()) listSources(root, path, into);
    else if (EXTENSIONS.some((extension) => name.endsWith(extension)) && !name.endsWith('.d.ts')) {
      into.push(relative(root, path).split('\\').join('/'));
    }
  }
  return into;
}

function resolveImport(fromFile, specifier, known) {
  if (!specifier.startsWith('.')) return null;
  const base = join(dirname(fromFile), specifier).split('\\').join('/');
  for (const candidate of [base, ...EXTENSIONS.map((e) => base + e), ...EXTENSIONS.map((e) => `${base}/index${e}`)]) {
    if (known.has(candidate)) return candidate;
  }
  return null;
}

/** file -> set of files it imports (sources only, tests left out). */
export function importGraph(root = SOURCE_ROOT) {
  const files = listSources(root).filter((file) => !isTestFile(file));
  const known = new Set(files);
  const graph = new Map();
  for (const file of files) {
    const info = ts.preProcessFile(readFileSync(join(root, file), 'utf8'), true, true);
    const targets = new Set();
    for (const imported of info.importedFiles) {
      const target = resolveImport(file, imported.fileName, known);
      if (target !== null && target !== file) targets.add(target);
    }
    graph.set(file, targets);
  }
  return graph;
}

/** Tarjan's strongly connected components, each as a sorted list. */
export function stronglyConnected(graph) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const components = [];
  const visit = (start) => {
    // Iterative, so a deep chain of imports cannot overflow the stack.
    const work = [[start, [...(graph.get(start) ?? [])], 0]];
    index.set(start, counter);
    low.set(start, counter);
    counter += 1;
    stack.push(start);
    onStack.add(start);
    while (work.length > 0) {
      const frame = work[work.length - 1];
      const [node, edges] = frame;
      if (frame[2] < edges.length) {
        const next = edges[frame[2]];
        frame[2] += 1;
        if (!index.has(next)) {
          index.set(next, counter);
          low.set(next, counter);
          counter += 1;
          stack.push(next);
          onStack.add(next);
          work.push([next, [...(graph.get(next) ?? [])], 0]);
        } else if (onStack.has(next)) {
          low.set(node, Math.min(low.get(node), index.get(next)));
        }
        continue;
      }
      work.pop();
      if (work.length > 0) {
        const parent = work[work.length - 1][0];
        low.set(parent, Math.min(low.get(parent), low.get(node)));
      }
      if (low.get(node) === index.get(node)) {
        const component = [];
        let member;
        do {
          member = stack.pop();
          onStack.delete(member);
          component.push(member);
        } while (member !== node);
        components.push(component.sort());
      }
    }
  };
  for (const node of graph.keys()) if (!index.has(node)) visit(node);
  return components;
}

/** A feature folder is entered from outside it, from any floor, through its api.ts alone. */
function isSideDoor(from, to) {
  const folder = folderOf(to);
  return floorOf(to) === 'feature' && folderOf(from) !== folder && to !== `${folder}/api.ts`;
}

export function figures(graph = importGraph()) {
  const fileCircles = stronglyConnected(graph).filter((component) => component.length > 1);
  const folderGraph = new Map();
  const upward = [];
  const sideDoors = [];
  let imports = 0;
  for (const [from, targets] of graph) {
    const fromFolder = folderOf(from);
    if (!folderGraph.has(fromFolder)) folderGraph.set(fromFolder, new Set());
    for (const to of targets) {
      imports += 1;
      const toFolder = folderOf(to);
      if (toFolder !== fromFolder) folderGraph.get(fromFolder).add(toFolder);
      if (FLOORS.indexOf(floorOf(from)) < FLOORS.indexOf(floorOf(to))) upward.push([from, to]);
      if (isSideDoor(from, to)) sideDoors.push([from, to]);
    }
  }
  const folderSets = stronglyConnected(folderGraph).filter((component) => component.length > 1);
  const mutualPairs = [];
  for (const [a, targets] of folderGraph) {
    for (const b of targets) if (a < b && folderGraph.get(b)?.has(a)) mutualPairs.push([a, b]);
  }
  return {
    files: graph.size,
    imports,
    folders: folderGraph.size,
    fileCircles,
    folderSets,
    foldersInCycles: folderSets.reduce((sum, set) => sum + set.length, 0),
    largestFolderSet: folderSets.reduce((most, set) => Math.max(most, set.length), 0),
    mutualPairs,
    upward,
    sideDoors,
  };
}

function main() {
  const rootAt = process.argv.indexOf('--root');
  const result = figures(importGraph(rootAt > 0 ? resolve(process.argv[rootAt + 1]) : SOURCE_ROOT));
  if (process.argv.includes('--json')) {
    console.log(JSON.stringify(result, null, 2));
    return;
  }
  console.log(`files ${result.files}, imports ${result.imports}, top folders ${result.folders}`);
  console.log(`file import circles: ${result.fileCircles.length} (${result.fileCircles.reduce((s, c) => s + c.length, 0)} files)`);
  console.log(`folders in cycles: ${result.foldersInCycles} in ${result.folderSets.length} set(s), largest ${result.largestFolderSet}`);
  console.log(`folder pairs importing each other: ${result.mutualPairs.length}`);
  console.log(`imports running up the floors: ${result.upward.length}`);
  console.log(`features entered past their api.ts: ${result.sideDoors.length}`);
  if (!process.argv.includes('--list')) return;
  for (const circle of result.fileCircles) console.log(`circle: ${circle.join(' ')}`);
  for (const set of result.folderSets) console.log(`folder cycle: ${set.join(' ')}`);
  for (const [a, b] of result.mutualPairs) console.log(`pair: ${a} <-> ${b}`);
  for (const [from, to] of result.upward) console.log(`up: ${from} (${floorOf(from)}) -> ${to} (${floorOf(to)})`);
  for (const [from, to] of result.sideDoors) console.log(`side door: ${from} -> ${to}`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
