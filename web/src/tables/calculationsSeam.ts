// Filled by the calculations module.
// The calculation and chart functions the tables and the insert menu use, with stand-in bodies
// until the calculations module is wired in: no cell shows a chip, no line is a calculation line,
// and the chart templates are the five fences a new chart starts from.

import type { EditorState } from '@codemirror/state';

export interface LineResult {
  readonly text: string;
  readonly isError: boolean;
}

export interface CalculationScope {
  readonly __calculationScope: true;
}

export interface ChartTemplate {
  readonly label: 'Pie' | 'Bar' | 'Line' | 'Timeline' | 'Flow';
  readonly keywords: readonly string[];
  /** The whole mermaid fence to insert, with today's date where the template has one. */
  fence(today: Date): string;
}

const NO_SCOPE: CalculationScope = { __calculationScope: true };

export function calculationScopeOf(_state: EditorState): CalculationScope {
  return NO_SCOPE;
}

export function evaluateCellText(_text: string, _scope: CalculationScope): LineResult | null {
  return null;
}

export function isCalculationLineAt(_state: EditorState, _pos: number): boolean {
  return false;
}

const localDate = (date: Date): string =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;

const fence = (lines: readonly string[]): string => ['```mermaid', ...lines, '```'].join('\n');

export const chartTemplates: readonly ChartTemplate[] = [
  { label: 'Pie', keywords: ['share', 'split', 'percent'], fence: () => fence(['pie title Title', '  "First" : 1', '  "Second" : 1']) },
  { label: 'Bar', keywords: ['column', 'compare', 'xychart'], fence: () => fence(['xychart-beta', '  title "Title"', '  x-axis ["A", "B"]', '  y-axis "Value"', '  bar [1, 2]']) },
  { label: 'Line', keywords: ['trend', 'over time', 'xychart'], fence: () => fence(['xychart-beta', '  title "Title"', '  x-axis ["A", "B"]', '  y-axis "Value"', '  line [1, 2]']) },
  { label: 'Timeline', keywords: ['gantt', 'schedule', 'deadline', 'dates'], fence: (today) => fence(['gantt', '  title Title', '  dateFormat YYYY-MM-DD', '  section Phase', `  Task :a1, ${localDate(today)}, 7d`, '  Next task :after a1, 7d']) },
  { label: 'Flow', keywords: ['flowchart', 'process', 'steps'], fence: () => fence(['flowchart TD', '  A[Title] --> B{Decision}', '  B -->|Yes| C[Done]', '  B -->|No| D[Revise]']) },
];
