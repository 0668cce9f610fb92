// A right-click on selected text anywhere on the page (outside text fields and editable elements,
// and outside the chat, which has its own menu) offers to copy it.

import { useEffect, useState } from 'react';
import { Menu } from '../../components/Menu';
import { writeClipboardText } from '../clipboard';

const isEditable = (target: EventTarget | null) => target instanceof Element && target.closest('input, textarea, [contenteditable=""], [contenteditable="true"]') !== null;

export function PageSelectionMenu() {
  const [menu, setMenu] = useState<{ readonly x: number; readonly y: number; readonly text: string } | null>(null);
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (event.defaultPrevented || isEditable(event.target)) return;
      const text = window.getSelection()?.toString() ?? '';
      if (text.trim() === '') return;
      event.preventDefault();
      setMenu({ x: event.clientX, y: event.clientY, text });
    };
    window.addEventListener('contextmenu', onContextMenu);
    return () => window.removeEventListener('contextmenu', onContextMenu);
  }, []);
  if (menu === null) return null;
  return (
    <Menu position={{ x: menu.x, y: menu.y }} onClose={() => setMenu(null)} aria-label="Selection">
      <Menu.Item
        icon="clipboard-list"
        onClick={() => {
          void writeClipboardText(menu.text).catch(() => undefined);
          setMenu(null);
        }}
      >
        Copy
      </Menu.Item>
    </Menu>
  );
}
