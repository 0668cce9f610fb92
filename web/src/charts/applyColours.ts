// A chart's series colours written into its text as one init directive after the front matter,
// unless the front matter sets its own theme variables.

import { frontMatterLength } from '../editor/diagrams/diagramText';
import { chartKind } from './chartKind';

const HEX = /^#[0-9a-fA-F]{6}$/;

export function applyChartColours(code: string, colours: readonly string[] | null): string {
  if (colours === null || colours.length === 0 || !colours.every((colour) => HEX.test(colour))) return code;
  const kind = chartKind(code);
  if (kind === null) return code;
  const front = frontMatterLength(code);
  if (code.slice(0, front).includes('themeVariables')) return code;
  const variables =
    kind === 'pie'
      ? Object.fromEntries(colours.map((colour, index) => [`pie${index + 1}`, colour]))
      : { xyChart: { plotColorPalette: colours.join(',') } };
  const directive = `%%{init: ${JSON.stringify({ themeVariables: variables })}}%%`;
  const head = code.slice(0, front);
  return `${head}${head === '' || head.endsWith('\n') ? '' : '\n'}${directive}\n${code.slice(front)}`;
}
