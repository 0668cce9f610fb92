// What the template library uses of the placeholders feature: the fill dialog, and reading a table
// file for a series (one module, so that tests can stand in for both).

export { openFillDialog, type TemplateFillSource } from '../placeholders/api';
export { readTableFile, type TableFile } from '../placeholders/api';
