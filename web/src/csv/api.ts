// What the rest of the page uses of csv/: other folders import it from here only.

export type { CsvDocument } from './csvEdits';
export { useCsvStatsStore } from './csvStatsStore';
export { parseCsv, sniffDelimiter } from './csvText';
export { CsvView, type CsvViewHandle } from './CsvView';
export { useCsvViewStore } from './csvViewStore';
