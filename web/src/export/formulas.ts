// A run of calculation lines as the export shows it: an HTML block of formulas with their results,
// or, for PDF, a two-column Markdown table.

import type { CalculationLine } from '../calculations/api';

/** The four characters that change meaning in HTML text and attribute values. */
export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

export function formulasHtml(lines: readonly CalculationLine[]): string[] {
  const rows = lines.map((line) => {
    const comment = line.comment === null ? '' : ` <span class="formula-comment">${escapeHtml(line.comment)}</span>`;
    const resultClass = line.result?.isError === true ? 'formula-result formula-result-error' : 'formula-result';
    const result = line.result === null ? '' : `<span class="${resultClass}">${escapeHtml(line.result.text)}</span>`;
    return `<div class="formula"><code>${escapeHtml(line.source)}${comment}</code>${result}</div>`;
  });
  return ['<div class="formulas">', ...rows, '</div>'];
}

/** A code span that holds `text` whatever backticks it contains. */
export function codeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = '`'.repeat(longest + 1);
  const padded = text.startsWith('`') || text.endsWith('`') ? ` ${text} ` : text;
  return `${fence}${padded}${fence}`;
}

const escapePipes = (text: string) => text.replace(/\|/g, '\\|');

export function formulasTable(lines: readonly CalculationLine[]): string[] {
  const rows = lines.map((line) => {
    const formula = line.comment === null ? line.source : `${line.source} ${line.comment}`;
    return `| ${escapePipes(codeSpan(formula))} | ${escapePipes(line.result?.text ?? '')} |`;
  });
  return ['| Formula | Result |', '| --- | --- |', ...rows];
}
