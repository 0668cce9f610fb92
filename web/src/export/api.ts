// What the rest of the page uses of export/: other folders import it from here only.

export { exportGeneratedDocument, forgetGeneratedExportSettings, GENERATED_DOCUMENT_ID } from './exportGenerated';
export { exportDocument, exportTitle } from './exportDocument';
export { ExportDialog } from './ExportDialog';
export { installExportCommand, openExportDialog } from './installExport';
export type { ExportFormat } from './prePass';
export { COMMAND_MEASURE, PRE_PASS_MEASURE } from './exportGenerated';
export { withoutFrontmatter } from './frontmatterCut';
export { CANVAS_MARK } from './rasterise';
