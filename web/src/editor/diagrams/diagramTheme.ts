// The mermaid theme built from the design tokens: theme variables, theme CSS and the gantt layout.

import type { DiagramTokens } from './diagramTokens';

export interface Typography {
  readonly fontFamily: string;
  readonly fontSize: number;
}

export const DEFAULT_FONT_FAMILY = 'system-ui, -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif';

function each(names: readonly string[], value: string): Record<string, string> {
  return Object.fromEntries(names.map((name) => [name, value]));
}

export function themeVariables(dark: boolean, tokens: DiagramTokens, typography: Typography): Record<string, unknown> {
  const size = `${typography.fontSize}px`;
  const pies = Object.fromEntries(tokens.series.map((colour, index) => [`pie${index + 1}`, colour]));
  return {
    darkMode: dark,
    ...each(['background', 'clusterBkg', 'edgeLabelBackground', 'pieStrokeColor', 'pieOuterStrokeColor', 'sectionBkgColor', 'altSectionBkgColor'], tokens.surface),
    ...each(['primaryColor', 'mainBkg', 'nodeBkg', 'actorBkg', 'labelBoxBkgColor', 'sectionBkgColor2', 'excludeBkgColor', 'doneTaskBkgColor'], tokens.nodeFill),
    ...each(['secondaryColor', 'tertiaryColor', 'noteBkgColor', 'activationBkgColor', 'taskBkgColor'], tokens.nodeFillActive),
    ...each(
      [
        'primaryBorderColor', 'secondaryBorderColor', 'tertiaryBorderColor', 'lineColor', 'nodeBorder', 'clusterBorder', 'arrowheadColor',
        'defaultLinkColor', 'actorBorder', 'actorLineColor', 'signalColor', 'labelBoxBorderColor', 'noteBorderColor', 'activationBorderColor',
        'gridColor', 'taskBorderColor', 'activeTaskBorderColor', 'doneTaskBorderColor',
      ],
      tokens.line,
    ),
    ...each(
      [
        'primaryTextColor', 'secondaryTextColor', 'tertiaryTextColor', 'textColor', 'nodeTextColor', 'titleColor', 'actorTextColor',
        'signalTextColor', 'labelTextColor', 'loopTextColor', 'noteTextColor', 'pieTitleTextColor', 'pieLegendTextColor', 'taskTextColor',
        'taskTextLightColor', 'taskTextOutsideColor', 'taskTextClickableColor',
      ],
      tokens.text,
    ),
    ...each(['sequenceNumberColor', 'pieSectionTextColor', 'taskTextDarkColor'], tokens.textOnFill),
    ...each(['todayLineColor', 'critBkgColor', 'critBorderColor'], tokens.error),
    activeTaskBkgColor: tokens.series[0],
    ...pies,
    fontFamily: typography.fontFamily,
    fontSize: size,
    pieSectionTextSize: size,
    pieLegendTextSize: size,
    pieTitleTextSize: `${typography.fontSize + 2}px`,
    pieStrokeWidth: '2px',
    pieOuterStrokeWidth: '2px',
    pieOpacity: '1',
    xyChart: {
      backgroundColor: tokens.surface,
      titleColor: tokens.text,
      dataLabelColor: tokens.text,
      legendTextColor: tokens.text,
      xAxisTitleColor: tokens.text,
      yAxisTitleColor: tokens.text,
      xAxisLabelColor: tokens.textMuted,
      yAxisLabelColor: tokens.textMuted,
      xAxisTickColor: tokens.line,
      yAxisTickColor: tokens.line,
      xAxisLineColor: tokens.line,
      yAxisLineColor: tokens.line,
      plotColorPalette: tokens.series.join(','),
    },
  };
}

export function themeCss(tokens: DiagramTokens): string {
  return (
    `.node rect, .cluster rect, .actor, .labelBox, .note, rect.task, .legend rect { rx: ${tokens.radius}; ry: ${tokens.radius}; }\n` +
    '.grid .tick line { stroke-opacity: 0.35; }'
  );
}

export function ganttLayout(fontSize: number): Record<string, number> {
  const n = fontSize;
  return {
    useWidth: 640,
    fontSize: n,
    sectionFontSize: n,
    barHeight: n + 12,
    barGap: 6,
    titleTopMargin: 2 * n,
    topPadding: 4 * n,
    leftPadding: 7 * n,
    rightPadding: 2 * n,
    gridLineStartPadding: 2 * n,
  };
}
