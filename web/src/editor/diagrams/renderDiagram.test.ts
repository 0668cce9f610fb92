import { describe, expect, it } from 'vitest';
import { diagramErrorText } from './renderDiagram';
import { ganttLayout, themeVariables } from './diagramTheme';
import { readDiagramTokens } from './diagramTokens';

describe('diagram error text', () => {
  it.each([
    ['no message', undefined, 'Invalid diagram'],
    ['only blank lines', '\n  \n', 'Invalid diagram'],
    ['the first non-empty line, trimmed', '\n  Parse error on line 2:  \nmore', 'Parse error on line 2:'],
    ['exactly 200 characters kept', 'x'.repeat(200), 'x'.repeat(200)],
    ['over 200 characters cut to 197 and an ellipsis', 'y'.repeat(201), `${'y'.repeat(197)}…`],
  ])('%s', (_name, message, expected) => {
    expect(diagramErrorText(message)).toBe(expected);
  });
});

describe('diagram theme', () => {
  it('takes the page tokens, else the defaults of the scheme', () => {
    const tokens = readDiagramTokens(true, (name) => (name === '--chart-line' ? ' #123456 ' : ''));
    expect([tokens.line, tokens.surface, tokens.series[0]]).toEqual(['#123456', '#1a1a1a', '#9896d9']);
    const variables = themeVariables(true, tokens, { fontFamily: 'Serif', fontSize: 13 });
    expect(variables).toMatchObject({ darkMode: true, lineColor: '#123456', background: '#1a1a1a', pie1: '#9896d9', fontSize: '13px', pieTitleTextSize: '15px' });
    expect((variables.xyChart as { plotColorPalette: string }).plotColorPalette.split(',')).toHaveLength(8);
  });

  it('lays gantt charts out by the font size', () => {
    expect(ganttLayout(14)).toEqual({
      useWidth: 640, fontSize: 14, sectionFontSize: 14, barHeight: 26, barGap: 6,
      titleTopMargin: 28, topPadding: 56, leftPadding: 98, rightPadding: 28, gridLineStartPadding: 28,
    });
  });
});
