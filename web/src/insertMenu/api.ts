// What the rest of the page uses of insertMenu/: other folders import it from here only.

export { InsertMenuPopup } from './InsertMenu';
export { insertMenu } from './insertMenuExtension';
