// What the rest of the page uses of dialogs/: other folders import it from here only.

export { ConfirmDialog } from './ConfirmDialog';
export { ConfirmProvider } from './DialogHost';
export { PathDialogHost } from './PathDialogHost';
