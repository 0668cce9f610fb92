// Where an insert-menu result goes and what it becomes: the caret may have moved while the run
// went on, so the text that stood before it finds its place again; a result becomes Markdown.

import type { OstrelResult } from '../../ostrelResults/api';

export const ANCHOR_LENGTH = 60;

/** The up to 60 characters before `pos`, kept with the caret when a run starts. */
export const anchorBefore = (text: string, pos: number): string => text.slice(Math.max(0, pos - ANCHOR_LENGTH), pos);

/**
 * The insert position in `text` now: `pos` (clamped) when the anchor is empty or still stands right
 * before it, else the end of the anchor's occurrence nearest to `pos` (the first on a tie), else `pos`.
 */
export function insertPosition(text: string, pos: number, anchor: string): number {
  const clamped = Math.max(0, Math.min(pos, text.length));
  if (anchor === '' || text.slice(clamped - anchor.length, clamped) === anchor) return clamped;
  let best: number | null = null;
  for (let at = text.indexOf(anchor); at !== -1; at = text.indexOf(anchor, at + 1)) {
    const end = at + anchor.length;
    if (best === null || Math.abs(end - clamped) < Math.abs(best - clamped)) best = end;
  }
  return best ?? clamped;
}

/** A result as Markdown to insert; null when it has nothing insertable. */
export function resultMarkdown(result: OstrelResult): string | null {
  if (result.type === 'text') {
    const text = result.content.trim();
    return text === '' ? null : text;
  }
  if (result.type === 'list') {
    const lines = result.items.map((item) => item.trim()).filter((item) => item !== '');
    return lines.length === 0 ? null : lines.map((item) => `- ${item}`).join('\n');
  }
  if (result.type === 'json') {
    return result.data === null || result.data === undefined ? null : `\`\`\`json\n${JSON.stringify(result.data, null, 2)}\n\`\`\``;
  }
  return null;
}
