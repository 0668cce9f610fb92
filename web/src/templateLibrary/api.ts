// What the rest of the page uses of templateLibrary/: other folders import it from here only.

export { folderForNewDocuments } from './libraryRules';
export { newPlaybook } from './templateActions';
export { canSaveAsTemplate, installTemplateSlashCommands, ONLY_MARKDOWN_AS_TEMPLATE, openPickerForActiveTab, saveActiveAsTemplate } from './templateCommands';
export { useTemplateLibraryStore } from './templateLibraryStore';
export { TemplateMenuItems } from './TemplateMenuItems';
export { TemplatePicker } from './TemplatePicker';
export { TemplatesSection } from './TemplatesSection';
