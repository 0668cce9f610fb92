export * from './verdicts';
export * from './exceptionsStore';
export * from './decisions';
export { playbookReportMarkdown, reportTitle, formatCheckedAt, type ReportStaleness } from './report';
export { escapeMarkdown, escapeTableCell, escapeHeading, blockQuote } from './markdownEscape';
