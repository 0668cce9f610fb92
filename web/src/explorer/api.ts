// What the rest of the page uses of explorer/: other folders import it from here only.

export { Explorer } from './Explorer';
export { fileActions } from './ExplorerMenu';
