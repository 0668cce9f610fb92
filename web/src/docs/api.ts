// What the rest of the page uses of docs/: other folders import it from here only.

export { DocsTab } from './DocsTab';
export { openManualArticle, toggleManual } from './openManual';
