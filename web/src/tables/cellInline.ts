// The inline Markdown of a table cell: escapes, code, links, bold, italic and strike-through, read
// into a small tree whose text leaves remember the source offset of every character they show.
// The tree is drawn as DOM nodes (never as HTML text), and the offsets map the rendered text back
// to the source when the user edits the cell.

export type InlineNode =
  | { readonly kind: 'text'; readonly text: string; readonly offsets: readonly number[] }
  | { readonly kind: 'code'; readonly text: string; readonly offsets: readonly number[] }
  | { readonly kind: 'bold' | 'italic' | 'bolditalic' | 'strike'; readonly children: readonly InlineNode[] }
  | { readonly kind: 'link'; readonly target: string; readonly children: readonly InlineNode[] };

// `|` too: typing it in a cell writes `\|`, which must show as the character typed.
const ESCAPABLE = new Set(['\\', '`', '*', '_', '~', '[', ']', '(', ')', '!', '|']);

/** Whether a link target may be followed: no script or data schemes; a web or mail address, or one without a scheme. */
export function isSafeLinkTarget(target: string): boolean {
  const text = target.trim();
  const lower = text.toLowerCase();
  if (lower.startsWith('javascript:') || lower.startsWith('data:') || lower.startsWith('vbscript:')) return false;
  if (lower.startsWith('http://') || lower.startsWith('https://') || lower.startsWith('mailto:')) return true;
  const colon = text.indexOf(':');
  if (colon === -1) return true;
  const slash = text.indexOf('/');
  return slash !== -1 && slash < colon;
}

/** The index of the `]` closing the `[` at `open`, counting nested brackets; -1 when none. */
function closingBracket(text: string, open: number, left: string, right: string): number {
  let depth = 0;
  for (let index = open; index < text.length; index += 1) {
    const char = text[index]!;
    if (char === '\\') index += 1;
    else if (char === left) depth += 1;
    else if (char === right) {
      depth -= 1;
      if (depth === 0) return index;
    }
  }
  return -1;
}

/** Where a run of `mark` closes after `from`: the closing mark must follow a non-space character. */
function closingMark(text: string, from: number, mark: string): number {
  for (let index = from; index <= text.length - mark.length; index += 1) {
    if (text[index] === '\\') {
      index += 1;
      continue;
    }
    if (text.startsWith(mark, index) && index > from && !/\s/.test(text[index - 1]!)) {
      // A single mark must stand alone (`*a**` is not an italic close).
      if (mark.length === 1 && text[index + 1] === mark) {
        index += 1;
        continue;
      }
      return index;
    }
  }
  return -1;
}

const EMPHASIS: readonly { readonly mark: string; readonly kind: 'bold' | 'italic' | 'bolditalic' | 'strike' }[] = [
  { mark: '***', kind: 'bolditalic' },
  { mark: '___', kind: 'bolditalic' },
  { mark: '**', kind: 'bold' },
  { mark: '__', kind: 'bold' },
  { mark: '~~', kind: 'strike' },
  { mark: '*', kind: 'italic' },
  { mark: '_', kind: 'italic' },
];

/** Reads `text` (whose first character stands at source offset `base`) into inline nodes. */
export function parseInline(text: string, base = 0): InlineNode[] {
  const nodes: InlineNode[] = [];
  let plain = '';
  let plainOffsets: number[] = [];
  const flush = () => {
    if (plain !== '') nodes.push({ kind: 'text', text: plain, offsets: plainOffsets });
    plain = '';
    plainOffsets = [];
  };
  let index = 0;
  outer: while (index < text.length) {
    const char = text[index]!;
    if (char === '\\' && index + 1 < text.length && ESCAPABLE.has(text[index + 1]!)) {
      plain += text[index + 1];
      plainOffsets.push(base + index + 1);
      index += 2;
      continue;
    }
    if (char === '`') {
      const close = text.indexOf('`', index + 1);
      if (close > index + 1) {
        flush();
        const inner = text.slice(index + 1, close);
        nodes.push({ kind: 'code', text: inner, offsets: Array.from(inner, (_, at) => base + index + 1 + at) });
        index = close + 1;
        continue;
      }
    }
    if (char === '[') {
      const close = closingBracket(text, index, '[', ']');
      if (close !== -1 && text[close + 1] === '(') {
        const end = closingBracket(text, close + 1, '(', ')');
        if (end !== -1) {
          flush();
          nodes.push({ kind: 'link', target: text.slice(close + 2, end), children: parseInline(text.slice(index + 1, close), base + index + 1) });
          index = end + 1;
          continue;
        }
      }
    }
    if (char === '*' || char === '_' || char === '~') {
      for (const { mark, kind } of EMPHASIS) {
        if (!text.startsWith(mark, index)) continue;
        const innerFrom = index + mark.length;
        if (innerFrom >= text.length || /\s/.test(text[innerFrom]!)) continue;
        const close = closingMark(text, innerFrom, mark);
        if (close === -1) continue;
        flush();
        nodes.push({ kind, children: parseInline(text.slice(innerFrom, close), base + innerFrom) });
        index = close + mark.length;
        continue outer;
      }
    }
    plain += char;
    plainOffsets.push(base + index);
    index += 1;
  }
  flush();
  return nodes;
}

/** The rendered text of nodes and the source offset of each of its characters. */
export function renderedText(nodes: readonly InlineNode[]): { text: string; offsets: number[] } {
  let text = '';
  const offsets: number[] = [];
  const walk = (list: readonly InlineNode[]) => {
    for (const node of list) {
      if (node.kind === 'text' || node.kind === 'code') {
        text += node.text;
        offsets.push(...node.offsets);
      } else walk(node.children);
    }
  };
  walk(nodes);
  return { text, offsets };
}

/** A leading task box `[ ]` or `[x]` of a body cell: its state and where the rest begins. */
export function taskBox(text: string): { checked: boolean; rest: number } | null {
  const match = /^\[( |x|X)\](\s+|$)/.exec(text);
  return match === null ? null : { checked: match[1] !== ' ', rest: match[0].length };
}

const CLASS: Record<'bold' | 'italic' | 'bolditalic' | 'strike', string> = {
  bold: 'cm-md-bold',
  italic: 'cm-md-italic',
  bolditalic: 'cm-md-bold cm-md-italic',
  strike: 'cm-md-strike',
};

/** Draws inline nodes into `parent` as DOM nodes; a link gets an address only when it is safe. */
export function drawInline(parent: Node, nodes: readonly InlineNode[], doc: Document = document): void {
  for (const node of nodes) {
    if (node.kind === 'text') {
      parent.appendChild(doc.createTextNode(node.text));
    } else if (node.kind === 'code') {
      const code = doc.createElement('code');
      code.className = 'cm-md-code';
      code.textContent = node.text;
      parent.appendChild(code);
    } else if (node.kind === 'link') {
      const link = doc.createElement('a');
      link.className = 'cm-md-link';
      if (isSafeLinkTarget(node.target)) {
        link.setAttribute('href', node.target.trim());
        link.dataset.linkTarget = node.target.trim();
      }
      drawInline(link, node.children, doc);
      parent.appendChild(link);
    } else {
      const span = doc.createElement('span');
      span.className = CLASS[node.kind];
      drawInline(span, node.children, doc);
      parent.appendChild(span);
    }
  }
}

/** The rendered text of a cell's source with the source offset of each character (see `CellMap`). */
export function cellMapOf(source: string, body: boolean): { rendered: string; offsets: number[]; source: string; start: number; box: { checked: boolean } | null; nodes: InlineNode[] } {
  const box = body ? taskBox(source) : null;
  const start = box?.rest ?? 0;
  const nodes = parseInline(source.slice(start), start);
  const { text, offsets } = renderedText(nodes);
  return { rendered: text, offsets, source, start, box: box === null ? null : { checked: box.checked }, nodes };
}
