// The window commands with their default key bindings, in the order menus and settings list them.

export interface RegistryCommand {
  readonly id: string;
  readonly label: string;
  readonly category: 'File' | 'Tabs' | 'View' | 'Document';
  readonly defaultKeybinding: string | null;
  /** Ignored while the keyboard focus is in the editor, which keeps the key for itself. */
  readonly skipInEditor: boolean;
}

const command = (
  id: string,
  label: string,
  category: RegistryCommand['category'],
  defaultKeybinding: string | null,
  skipInEditor = false,
): RegistryCommand => ({ id, label, category, defaultKeybinding, skipInEditor });

export const COMMAND_REGISTRY: readonly RegistryCommand[] = [
  command('file.new', 'New Document', 'File', 'Cmd+N'),
  command('file.open', 'Open Document', 'File', 'Cmd+O'),
  command('file.save', 'Save', 'File', 'Cmd+S'),
  command('file.saveAs', 'Save As', 'File', 'Cmd+Shift+S'),
  command('file.export', 'Export Document', 'File', null),
  command('file.newFromTemplate', 'New from Template', 'File', null),
  command('file.saveAsTemplate', 'Save as Document Template', 'File', null),
  command('tab.close', 'Close Tab', 'Tabs', 'Cmd+W'),
  command('tab.reopenClosed', 'Reopen Closed Tab', 'Tabs', 'Cmd+Shift+W'),
  command('view.settings', 'Open Settings', 'View', 'Cmd+,'),
  command('view.toggleSidebar', 'Toggle Sidebar', 'View', 'Cmd+B', true),
  command('view.toggleRightPanel', 'Toggle Chat Panel', 'View', 'Cmd+Shift+B'),
  command('view.focusOmnibox', 'Focus Command Bar', 'View', 'Cmd+K'),
  command('search.focusGlobal', 'Focus Workspace Search', 'View', 'Cmd+Shift+F'),
  command('placeholders.fill', 'Fill Placeholders', 'Document', 'Cmd+Shift+P'),
  command('help.openDocs', 'Open Documentation', 'View', 'Cmd+Shift+/'),
  command('help.reportProblem', 'Report a Problem', 'View', null),
  command('help.suggestIdea', 'Suggest an Idea', 'View', null),
];

export type Overrides = Readonly<Record<string, string | null>>;

/** A command's binding: its override when there is one (null meaning unbound), else its default. */
export function effectiveBinding(commandId: string, overrides: Overrides): string | null {
  if (Object.prototype.hasOwnProperty.call(overrides, commandId)) return overrides[commandId] ?? null;
  return COMMAND_REGISTRY.find((entry) => entry.id === commandId)?.defaultKeybinding ?? null;
}
