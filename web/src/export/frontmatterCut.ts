// A leading front matter block cut from a text before export: the "---" line, its lines, the closing
// "---" line and one empty line after it, with LF or CR LF line ends.

const FRONTMATTER = /^---\r?\n(?:[\s\S]*?\r?\n)?---(?:\r?\n|$)(?:\r?\n)?/;

export function withoutFrontmatter(text: string): string {
  return text.replace(FRONTMATTER, '');
}
