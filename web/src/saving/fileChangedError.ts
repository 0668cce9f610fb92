// The refusal of a save whose file another program changed since it was opened. Both the editor's
// save and the save of a closed tab's snapshot give it, so it lives apart from either.

export const FILE_CHANGED_ERROR = 'The file was changed by another program since it was opened. Reload it or keep your changes.';
