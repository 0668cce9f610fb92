// Reading a diagram text: its front matter, its directives and comments, and the line that says
// what kind of diagram it is. Both the calculations (which find `$name`s in a diagram's code) and the
// charts (which read a chart's kind and series) read diagrams through this.

const FRONT_MATTER = /^([ \t]*)---[ \t]*\r?\n[\s\S]*?\r?\n\1---[ \t]*(?:\r?\n|$)/;
const DIRECTIVE = /%%\{[\s\S]*?\}%%/g;

/** The length of the front matter at the top (0 when there is none). */
export function frontMatterLength(code: string): number {
  return FRONT_MATTER.exec(code)?.[0].length ?? 0;
}

/** The first line that is not front matter, a directive, a `%%` comment or blank, trimmed; "" when none. */
export function firstMeaningfulLine(code: string): string {
  const body = code.slice(frontMatterLength(code)).replace(DIRECTIVE, (match) => match.replace(/[^\n]/g, ' '));
  for (const line of body.split('\n')) {
    const trimmed = line.trim();
    if (trimmed === '' || trimmed.startsWith('%%')) continue;
    return trimmed;
  }
  return '';
}

/** The text with front matter, directives, one-line double-quoted strings and `%%` comments blanked, offsets kept. */
export function maskDiagram(code: string): string {
  const blank = (text: string) => text.replace(/[^\n]/g, ' ');
  const front = frontMatterLength(code);
  let masked = blank(code.slice(0, front)) + code.slice(front);
  masked = masked.replace(DIRECTIVE, blank);
  masked = masked.replace(/"(?:[^"\\\n]|\\.)*"/g, blank);
  return masked.replace(/%%[^\n]*/g, blank);
}

/** Whether an offset of one diagram line is outside double quotes (closed or still open) and before a `%%` comment. */
export function isDiagramCodeAt(text: string, offset: number): boolean {
  let inside = false;
  for (let index = 0; index < offset; index += 1) {
    const char = text[index];
    if (inside && char === '\\') index += 1;
    else if (char === '"') inside = !inside;
    else if (!inside && char === '%' && text[index + 1] === '%') return false;
  }
  return !inside;
}
