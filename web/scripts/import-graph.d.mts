// Types of import-graph.mjs for the page's structure test.

export declare const FLOORS: readonly string[];
export declare function floorOf(file: string): string;
export declare function folderOf(file: string): string;
export declare function importGraph(root?: string): Map<string, Set<string>>;
export declare function stronglyConnected(graph: Map<string, Set<string>>): string[][];
export interface ImportFigures {
  readonly files: number;
  readonly imports: number;
  readonly folders: number;
  readonly fileCircles: string[][];
  readonly folderSets: string[][];
  readonly foldersInCycles: number;
  readonly largestFolderSet: number;
  readonly mutualPairs: [string, string][];
  readonly upward: [string, string][];
  readonly sideDoors: [string, string][];
}
export declare function figures(graph?: Map<string, Set<string>>): ImportFigures;
