// The manual's own Markdown additions: media blocks with an optional width, inline icons and
// action buttons.

export const KNOWN_ACTIONS: ReadonlySet<string> = new Set(['openSettings', 'setSetting', 'newDocument', 'openDoc', 'focusOmnibox', 'togglePanel', 'copyText']);

export interface MediaBlock {
  readonly url: string;
  readonly alt: string;
  readonly width: number | null;
  readonly video: boolean;
}

const MEDIA_LINE = /^\s*!\[([^\]]*)\]\(\s*(\S+?)(?:\s+"[^"]*")?\s*\)\s*$/;

/** The media block of a line holding only a Markdown image, or null. */
export function mediaBlock(line: string): MediaBlock | null {
  const match = MEDIA_LINE.exec(line);
  if (match === null) return null;
  const rawAlt = match[1]!;
  const url = match[2]!;
  const bar = rawAlt.lastIndexOf('|');
  let alt = rawAlt;
  let width: number | null = null;
  if (bar >= 0 && /^\d+$/.test(rawAlt.slice(bar + 1)) && Number(rawAlt.slice(bar + 1)) > 0) {
    width = Number(rawAlt.slice(bar + 1));
    alt = rawAlt.slice(0, bar);
  }
  const bare = url.split(/[?#]/)[0]!;
  return { url, alt, width, video: /\.mp4$/i.test(bare) };
}

export interface ActionButton {
  readonly label: string;
  readonly command: string;
  readonly params: Readonly<Record<string, string>>;
  readonly known: boolean;
}

const ACTION_LINE = /^::action\[([^\]]*)\]\{([^}]*)\}\s*$/;
const ATTRIBUTE = /([A-Za-z_][\w-]*)="([^"]*)"/g;

/** The action button of a line, or null when the line is no action. */
export function actionButton(line: string): ActionButton | null {
  const match = ACTION_LINE.exec(line);
  if (match === null) return null;
  const params: Record<string, string> = {};
  let command = '';
  for (const attribute of match[2]!.matchAll(ATTRIBUTE)) {
    if (attribute[1] === 'command') command = attribute[2]!;
    else params[attribute[1]!] = attribute[2]!;
  }
  return { label: match[1]!, command, params, known: KNOWN_ACTIONS.has(command) };
}

export const ICON_MARKER = /:icon\[([a-z0-9-]+)\]/g;

/** The icon names used in `markdown` outside code, with their positions. */
export function iconMarkers(markdown: string): { name: string; from: number; to: number }[] {
  const found: { name: string; from: number; to: number }[] = [];
  const code = codeRanges(markdown);
  for (const match of markdown.matchAll(ICON_MARKER)) {
    const from = match.index;
    if (code.some(([start, end]) => from >= start && from < end)) continue;
    found.push({ name: match[1]!, from, to: from + match[0].length });
  }
  return found;
}

// Fenced blocks and inline code spans, as offset ranges.
function codeRanges(markdown: string): [number, number][] {
  const ranges: [number, number][] = [];
  for (const fence of markdown.matchAll(/^(```|~~~)[^\n]*\n[\s\S]*?^\1[^\n]*$/gm)) ranges.push([fence.index, fence.index + fence[0].length]);
  for (const span of markdown.matchAll(/(`+)[^`\n]+?\1/g)) ranges.push([span.index, span.index + span[0].length]);
  return ranges;
}
