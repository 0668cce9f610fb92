// The editor's open right-click menu: its sections with separators between them, items with their
// icons, sub-menus for items with children. While it is shown the selection toolbar stays away.

import type { EditorView } from '@codemirror/view';
import { useEffect } from 'react';
import { listenForProseMenu } from './proseMenu';
import { Menu } from '../../components/Menu';
import { setEditorContextMenuOpen } from '../../selectionToolbar/api';
import { closeEditorContextMenu, useEditorContextMenu, type ContextMenuItem } from '../../editor/contextMenu/contextMenuStore';

function Item({ item }: { readonly item: ContextMenuItem }) {
  if (item.children !== undefined && item.children.length > 0) {
    return (
      <Menu.Sub label={item.label} icon={item.icon} disabled={item.disabled}>
        {item.children.map((child) => (
          <Item key={child.key} item={child} />
        ))}
      </Menu.Sub>
    );
  }
  return (
    <Menu.Item
      icon={item.icon}
      disabled={item.disabled}
      danger={item.danger}
      onClick={() => {
        closeEditorContextMenu();
        item.run?.();
      }}
    >
      {item.label}
    </Menu.Item>
  );
}

export function EditorContextMenu({ view: host }: { readonly view: EditorView }) {
  useEffect(() => listenForProseMenu(host), [host]);
  const request = useEditorContextMenu((state) => (state.request?.view === host ? state.request : null));
  const view = request?.view ?? null;
  useEffect(() => {
    if (view === null) return undefined;
    setEditorContextMenuOpen(view, true);
    return () => setEditorContextMenuOpen(view, false);
  }, [view]);
  if (request === null) return null;
  const sections = request.sections.filter((section) => section.items.length > 0);
  return (
    <Menu position={{ x: request.x, y: request.y }} onClose={closeEditorContextMenu} portal aria-label="Editor menu" className="ostrel-editor-context-menu">
      {sections.map((section, index) => (
        <div key={section.key} role="group">
          {index > 0 && <Menu.Separator />}
          {section.items.map((item) => (
            <Item key={item.key} item={item} />
          ))}
        </div>
      ))}
    </Menu>
  );
}
