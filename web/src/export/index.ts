export { exportGeneratedDocument, forgetGeneratedExportSettings, GENERATED_DOCUMENT_ID } from './exportGenerated';
export { exportDocument, exportTitle } from './exportDocument';
export { ExportDialog } from './ExportDialog';
export { installExportCommand, openExportDialog } from './installExport';
export type { ExportFormat } from './prePass';
