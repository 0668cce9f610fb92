// What the rest of the page uses of search/: other folders import it from here only.

export { focusGlobalSearch } from './focusRequest';
export { GlobalSearchBox, GlobalSearchResults } from './GlobalSearch';
export { useGlobalSearchStore } from './globalSearchStore';
export { installSearchCommand } from './slashCommand';
