// The template items of a "new" menu (the Explorer's and the top bar's): the document templates,
// "New Playbook" when offered, "More Templates…" when the list was cut, and "Manage Templates…".

import { useEffect } from 'react';
import { Menu } from '../components/Menu';
import { openSettings } from '../stores/openSettings';
import { menuTemplates, UNREADABLE_MENU_TITLE } from './libraryRules';
import { newFromTemplate, newPlaybook } from './templateActions';
import { useTemplateLibraryStore } from './templateLibraryStore';

export interface TemplateMenuItemsProps {
  readonly folder: string;
  readonly limit?: number;
  readonly offerPlaybook: boolean;
  /** Closes the menu before an item runs. */
  readonly close: () => void;
}

export function TemplateMenuItems({ folder, limit, offerPlaybook, close }: TemplateMenuItemsProps) {
  const templates = useTemplateLibraryStore((state) => state.templates);
  useEffect(() => {
    void useTemplateLibraryStore.getState().load();
  }, []);
  const { shown, cut } = menuTemplates(templates, limit);
  const run = (action: () => unknown) => () => {
    close();
    void Promise.resolve().then(action);
  };
  return (
    <>
      {shown.map((template) => (
        <Menu.Item
          key={template.id}
          icon="file-text"
          disabled={template.metadata_error}
          title={template.metadata_error ? UNREADABLE_MENU_TITLE : template.description || undefined}
          onClick={run(() => newFromTemplate(template.id, folder))}
        >
          {template.name}
        </Menu.Item>
      ))}
      {shown.length > 0 && <Menu.Separator />}
      {offerPlaybook && (
        <>
          <Menu.Item icon="clipboard-check" onClick={run(() => newPlaybook(folder))}>
            New Playbook
          </Menu.Item>
          <Menu.Separator />
        </>
      )}
      {cut && <Menu.Item onClick={run(() => useTemplateLibraryStore.getState().openPicker(folder))}>More Templates…</Menu.Item>}
      <Menu.Item onClick={run(() => openSettings('templates'))}>Manage Templates…</Menu.Item>
    </>
  );
}
