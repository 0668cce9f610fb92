// The chart templates the insert menu offers, with their search keywords.

export interface ChartTemplate {
  readonly label: 'Pie' | 'Bar' | 'Line' | 'Timeline' | 'Flow';
  readonly keywords: readonly string[];
  /** The whole mermaid fence to insert, with today's date where the template has one. */
  fence(today: Date): string;
}

const fence = (lines: readonly string[]) => ['```mermaid', ...lines, '```'].join('\n');

function localDate(today: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${today.getFullYear()}-${pad(today.getMonth() + 1)}-${pad(today.getDate())}`;
}

const xychart = (kind: 'bar' | 'line') => ['xychart-beta', '  title "Title"', '  x-axis ["A", "B"]', '  y-axis "Value"', `  ${kind} [1, 2]`];

export const chartTemplates: readonly ChartTemplate[] = [
  { label: 'Pie', keywords: ['share', 'split', 'percent'], fence: () => fence(['pie title Title', '  "First" : 1', '  "Second" : 1']) },
  { label: 'Bar', keywords: ['column', 'compare', 'xychart'], fence: () => fence(xychart('bar')) },
  { label: 'Line', keywords: ['trend', 'over time', 'xychart'], fence: () => fence(xychart('line')) },
  {
    label: 'Timeline',
    keywords: ['gantt', 'schedule', 'deadline', 'dates'],
    fence: (today) =>
      fence(['gantt', '  title Title', '  dateFormat YYYY-MM-DD', '  section Phase', `  Task :a1, ${localDate(today)}, 7d`, '  Next task :after a1, 7d']),
  },
  {
    label: 'Flow',
    keywords: ['flowchart', 'process', 'steps'],
    fence: () => fence(['flowchart TD', '  A[Title] --> B{Decision}', '  B -->|Yes| C[Done]', '  B -->|No| D[Revise]']),
  },
];
