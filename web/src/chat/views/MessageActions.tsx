// The menu of a chat entry: copy its text, delete it, and when it was sent or received.

import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Menu } from '../../components/Menu';
import { Icon } from '../../components/Icon';
import { writeClipboardText } from '../clipboard';
import { dateTime, duration } from '../formats';
import styles from '../Chat.module.css';

export interface MessageInfo {
  readonly createdAt: string;
  readonly direction: 'sent' | 'received';
  readonly executionTimeMs?: number;
}

export interface MessageActionsProps {
  readonly onDelete?: () => void;
  readonly copyText?: string;
  readonly info: MessageInfo;
  /** Opens the menu at this point (a right-click on the entry). */
  readonly contextPosition?: { readonly x: number; readonly y: number } | null;
  readonly onClose?: () => void;
}

export function MessageActions({ onDelete, copyText, info, contextPosition, onClose }: MessageActionsProps) {
  const trigger = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const shownAt = contextPosition ?? null;
  const close = () => {
    setOpen(false);
    onClose?.();
    trigger.current?.focus();
  };
  useEffect(() => {
    if (shownAt !== null) setOpen(true);
  }, [shownAt]);
  const when = dateTime(info.createdAt);
  return (
    <>
      {onDelete !== undefined && (
        <button ref={trigger} type="button" className={styles.actionsTrigger} title="Message actions" aria-label="Message actions" onClick={() => setOpen((value) => !value)}>
          <Icon name="more-horizontal" size={16} tint />
        </button>
      )}
      {open && (
        <Menu anchor={shownAt === null ? trigger.current : null} position={shownAt} onClose={close} aria-label="Message actions">
          {copyText !== undefined && (
            <Menu.Item
              icon="clipboard-list"
              onClick={() => {
                close();
                writeClipboardText(copyText).then(
                  () => toast.success('Copied to clipboard'),
                  () => toast.error('Failed to copy'),
                );
              }}
            >
              Copy text
            </Menu.Item>
          )}
          {onDelete !== undefined && (
            <Menu.Item
              icon="trash"
              danger
              onClick={() => {
                close();
                onDelete();
              }}
            >
              Delete
            </Menu.Item>
          )}
          <Menu.Separator />
          <div className={styles.menuInfo}>
            {when !== null && (
              <div>
                {info.direction === 'sent' ? 'Sent' : 'Received'} {when}
              </div>
            )}
            {info.executionTimeMs !== undefined && <div>Completed in {duration(info.executionTimeMs)}</div>}
          </div>
        </Menu>
      )}
    </>
  );
}
