// The report of a playbook check as a Markdown document: the details table, the positions by verdict
// with the user's decisions and the evidence, the dismissed positions, and whether the document
// changed since the check.

import type { PlaybookMessageData } from '../../ostrelResults/api';
import { blockQuote, escapeHeading, escapeMarkdown, escapeTableCell } from './markdownEscape';
import {
  decisionProgress,
  REPORT_EXPLANATIONS,
  rowDecision,
  summarizePlaybookResult,
  VERDICT_LABELS,
  type ExceptionsState,
} from './verdicts';

/** Whether the document changed since the check: null when it was not open to compare. */
export type ReportStaleness = 'changed' | 'unchanged' | 'not_open';

export interface ReportInput {
  readonly result: PlaybookMessageData;
  readonly checkedAt: Date;
  readonly documentLabel: string;
  readonly exceptions: ExceptionsState | null;
  readonly staleness: ReportStaleness;
}

export function reportTitle(documentLabel: string): string {
  return `Playbook check - ${documentLabel.replace(/\.md$/iu, '')}`;
}

export function formatCheckedAt(date: Date): string {
  return new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit', timeZoneName: 'short' }).format(date);
}

function modeText(result: PlaybookMessageData): string {
  if (result.mode === 'cloud') return 'Cloud';
  if (result.mode === 'local') return typeof result.modelName === 'string' && result.modelName !== '' ? `Local, ${result.modelName}` : 'Local';
  return 'Unknown';
}

const hexOf = (hash: string) => hash.replace(/^sha256:/u, '');

export function playbookReportMarkdown({ result, checkedAt, documentLabel, exceptions, staleness }: ReportInput): string {
  const summary = summarizePlaybookResult(result);
  const progress = decisionProgress(result, summary, exceptions);
  const dismissedIds = new Set(result.dismissedFindingIds ?? []);
  const fileName = result.playbook.file_name;
  const lines: string[] = [`# Playbook check: ${escapeHeading(documentLabel)}`, '', '| Detail | Value |', '| --- | --- |'];
  const row = (detail: string, value: string) => lines.push(`| ${detail} | ${value} |`);
  row('Checked', escapeTableCell(formatCheckedAt(checkedAt)));
  row('Playbook', `${escapeTableCell(result.playbook.name)} (${escapeTableCell(fileName)}, ${hexOf(result.playbook.hash).slice(0, 12)})`);
  row('Mode', escapeTableCell(modeText(result)));
  row('Document', result.documentHash.slice(0, 12));
  const tallies = summary.groups.map((group) => `${VERDICT_LABELS[group.verdict]} ${group.rows.length}`);
  if (summary.dismissed.length > 0) tallies.push(`Dismissed ${summary.dismissed.length}`);
  row('Positions', `${result.positions.length}: ${tallies.join(', ')}`);
  row('To decide', String(summary.toDecide));
  if (progress.total > 0) row('Decided', `${progress.decided} of ${progress.total}`);
  if (result.dropped > 0) row('Discarded', result.dropped === 1 ? '1 finding from the model was not usable' : `${result.dropped} findings from the model were not usable`);

  for (const group of summary.groups) {
    lines.push('', `## ${VERDICT_LABELS[group.verdict]} (${group.rows.length})`);
    for (const item of group.rows) {
      const { position } = item;
      lines.push('', `### ${escapeHeading(position.title)}`, '', `- Verdict: ${VERDICT_LABELS[item.verdict]}`, `- Preferred: ${escapeMarkdown(position.preferred)}`);
      if (item.verdict === 'deviation' || item.verdict === 'missing') {
        const decision = rowDecision(item, exceptions, fileName);
        if (decision.state === 'accepted') {
          const note = decision.exception.note?.trim() ?? '';
          lines.push(`- Decision: Accepted for this contract on ${escapeMarkdown(decision.exception.date ?? '')}${note !== '' ? `: ${escapeMarkdown(note)}` : ''}`);
        } else {
          lines.push('- Decision: Open');
        }
      }
      if (position.coverage === 'partial') lines.push('- Coverage: some sections covering this position were not checked');
      const explanation = REPORT_EXPLANATIONS[item.verdict];
      if (explanation !== undefined) lines.push('', explanation);
      for (const evidence of position.evidence) {
        const marks = [...(evidence.verified ? [] : ['quote not found in the document']), ...(dismissedIds.has(evidence.id) ? ['dismissed'] : [])];
        lines.push('', ...blockQuote(evidence.quote), '', `${VERDICT_LABELS[evidence.verdict]}${marks.length > 0 ? ` (${marks.join(', ')})` : ''}: ${escapeMarkdown(evidence.reason)}`);
        if (evidence.section !== null) lines.push('', `In ${escapeMarkdown(evidence.section.title)}`);
      }
    }
  }

  if (summary.dismissed.length > 0) {
    lines.push('', `## Dismissed (${summary.dismissed.length})`);
    for (const item of summary.dismissed) lines.push('', `### ${escapeHeading(item.position.title)}`, '', '- Decision: Dismissed');
  }

  lines.push('', '---', '', 'AI-assisted check. Verify before relying on it.');
  if (staleness === 'changed') lines.push('', 'The document changed since this check.');
  if (staleness === 'not_open') lines.push('', 'The document was not open, so this report does not say whether it changed since this check.');
  return `${lines.join('\n')}\n`;
}
