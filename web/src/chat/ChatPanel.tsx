// The chat of the selected document above the omnibox: its entries drawn by type, the typing bubble
// while a turn runs, the empty states, the note on models that cannot use tools, and the menus of
// selected text and of each entry.

import { memo, useCallback, useEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent, type RefObject } from 'react';
import { Icon } from '../components/Icon';
import { Menu } from '../components/Menu';
import { Sparkle } from '../components/Sparkle';
import { confirm } from '../stores/dialogStore';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useModelsStore } from '../stores/modelsStore';
import { hasInstalledChatModel } from '../stores/firstRunCard';
import { openSettings } from '../stores/openSettings';
import { runBlockerAction, type BlockerAction } from '../statusBar/api';
import { chat, useChatStore } from './chatStore';
import { canDeleteEntry, deleteConfirmation, shownAnswerText } from './entryRules';
import { insertIntoOmnibox } from './omniboxInsert';
import { answerChoice, retryChatOnCloud } from './replies';
import { retryFailedTurn } from './turn';
import { writeClipboardText } from './clipboard';
import { selectionLabel, startSourceDrag } from './sourceDrag/sourceDrag';
import { EntryView, type EntryHandlers } from './views/EntryView';
import { SelectionOutline } from '../selectionLayer/api';
import { MessageActions } from './views/MessageActions';
import { ToolsNote } from './views/ToolsNote';
import { useChatScroll } from './views/useChatScroll';
import type { ChatEntry } from './types';
import styles from './Chat.module.css';

const EMPTY: readonly ChatEntry[] = [];

/**
 * A long history is drawn from its newest end: the newest entries at once, older ones a batch at a
 * time as the user scrolls up to them (the browser keeps the view in place as they are added).
 */
const FIRST_DRAWN = 80;
const DRAWN_PER_BATCH = 80;
const DRAW_MORE_WITHIN_PX = 600;

/** How many of the oldest entries are not drawn yet. */
function useHiddenCount(documentId: string, total: number, listRef: RefObject<HTMLDivElement | null>): number {
  const [hidden, setHidden] = useState<{ readonly documentId: string; readonly count: number } | null>(null);
  const current = hidden !== null && hidden.documentId === documentId ? hidden.count : null;
  useEffect(() => {
    if (current === null && total > 0) setHidden({ documentId, count: Math.max(0, total - FIRST_DRAWN) });
  }, [current, documentId, total]);
  useEffect(() => {
    const list = listRef.current;
    if (list === null || current === null || current === 0) return undefined;
    const onScroll = () => {
      if (list.scrollTop <= DRAW_MORE_WITHIN_PX) setHidden({ documentId, count: Math.max(0, current - DRAWN_PER_BATCH) });
    };
    list.addEventListener('scroll', onScroll, { passive: true });
    return () => list.removeEventListener('scroll', onScroll);
  }, [listRef, current, documentId]);
  return Math.min(current ?? Math.max(0, total - FIRST_DRAWN), total);
}

function selectionIn(element: HTMLElement | null): string | null {
  const selection = window.getSelection();
  if (element === null || selection === null || selection.isCollapsed || selection.rangeCount === 0) return null;
  if (!element.contains(selection.anchorNode) || !element.contains(selection.focusNode)) return null;
  const text = selection.toString();
  return text.trim() === '' ? null : text;
}

const isEditable = (target: EventTarget | null) => target instanceof HTMLElement && (target.isContentEditable || target.closest('input, textarea, [contenteditable="true"]') !== null);

export interface ChatPanelProps {
  readonly documentId: string;
  readonly title: string;
  /** The document id of the tab the editor shows (for actions that need the editor). */
  readonly editorDocumentId: string | null;
}

interface MenuState {
  readonly x: number;
  readonly y: number;
  readonly entryId: string;
  readonly selectedText: string | null;
}

interface EntryProps {
  readonly entry: ChatEntry;
  readonly shared: SharedHandlers;
  readonly isLatestResult: boolean;
  readonly selectionInside: boolean;
  /** Where the entry's own menu opens (a right-click outside a selection), when it does. */
  readonly menuPosition: { readonly x: number; readonly y: number } | null;
}

interface SharedHandlers {
  readonly onBlockerAction: EntryHandlers['onBlockerAction'];
  readonly onAnswer: EntryHandlers['onAnswer'];
  readonly onRetryTurn: EntryHandlers['onRetryTurn'];
  readonly editorDocumentId: string | null;
  readonly onContextMenu: (event: MouseEvent<HTMLDivElement>, entry: ChatEntry) => void;
  readonly closeMenu: () => void;
  readonly onDelete: (entry: ChatEntry) => void;
}

// Drawn again only when its own entry or state changes: a long chat stays cheap to update.
const Entry = memo(function Entry({ entry, shared, isLatestResult, selectionInside, menuPosition }: EntryProps) {
  const { onContextMenu, closeMenu, onDelete } = shared;
  const handlers = useMemo<EntryHandlers>(
    () => ({ onBlockerAction: shared.onBlockerAction, onAnswer: shared.onAnswer, onRetryTurn: shared.onRetryTurn, editorDocumentId: shared.editorDocumentId, isLatestResult, selectionInside }),
    [shared, isLatestResult, selectionInside],
  );
  const deletable = canDeleteEntry(entry);
  const shownText = entry.messageType === 'assistant' ? shownAnswerText(entry) : entry.content ?? '';
  const copyText = (entry.messageType === 'user' || entry.messageType === 'assistant') && shownText.trim() !== '' ? shownText : undefined;
  return (
    <div
      className={entry.messageType === 'user' && entry.source.type !== 'reply' ? `${styles.entry} ${styles.entryUser}` : styles.entry}
      data-message-id={entry.id}
      data-message-type={entry.messageType}
      data-dimmed={entry.status === 'dismissed' || entry.status === 'applied' ? 'true' : undefined}
      onContextMenu={(event) => onContextMenu(event, entry)}
    >
      <EntryView entry={entry} handlers={handlers} />
      <MessageActions
        {...(deletable ? { onDelete: () => onDelete(entry) } : {})}
        {...(copyText !== undefined ? { copyText } : {})}
        info={{
          createdAt: entry.createdAt,
          direction: entry.messageType === 'user' ? 'sent' : 'received',
          ...(entry.textResult?.executionTimeMs !== undefined ? { executionTimeMs: entry.textResult.executionTimeMs } : {}),
        }}
        contextPosition={menuPosition}
        onClose={closeMenu}
      />
    </div>
  );
});

/** The chat's place while no document is selected. */
export function EmptyChatPanel() {
  return <div className={styles.panel} />;
}

export function ChatPanel({ documentId, title, editorDocumentId }: ChatPanelProps) {
  const entries = useChatStore((state) => state.documents[documentId] ?? EMPTY);
  const listRef = useRef<HTMLDivElement>(null);
  const hiddenCount = useHiddenCount(documentId, entries.length, listRef);
  const drawn = hiddenCount === 0 ? entries : entries.slice(hiddenCount);
  const loading = useChatStore((state) => state.loadingDocuments[documentId] === true);
  const anchor = useChatStore((state) => state.anchorMessages[documentId]);
  const mode = useAiSettingsStore((state) => state.llmMode);
  const storage = useModelsStore((state) => state.storage);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [selectedEntry, setSelectedEntry] = useState<string | null>(null);
  const { showJump, toBottom } = useChatScroll(listRef, documentId, entries.length, anchor);

  const latestResult = useMemo(() => [...entries].reverse().find((entry) => entry.messageType === 'text_result' || entry.messageType === 'list_result')?.id ?? null, [entries]);

  const onBlockerAction = useCallback(
    (action: BlockerAction, retryInfo?: unknown) => {
      runBlockerAction(action);
      if (action.type === 'switch_to_cloud' && retryInfo === undefined) retryChatOnCloud(documentId, title);
    },
    [documentId, title],
  );

  const onRetryTurn = useCallback((entryId: string) => void retryFailedTurn(documentId, entryId), [documentId]);

  const onDelete = useCallback(
    (entry: ChatEntry) => {
      void confirm(deleteConfirmation(entry)).then((yes) => {
        if (yes) chat.removeMessage(documentId, entry.id);
      });
    },
    [documentId],
  );

  const onContextMenu = useCallback((event: MouseEvent<HTMLDivElement>, entry: ChatEntry) => {
    if (isEditable(event.target)) return;
    event.preventDefault();
    event.stopPropagation();
    setMenu({ x: event.clientX, y: event.clientY, entryId: entry.id, selectedText: selectionIn(event.currentTarget) });
  }, []);
  const shared = useMemo<SharedHandlers>(
    () => ({ onBlockerAction, onAnswer: answerChoice, onRetryTurn, editorDocumentId, onContextMenu, closeMenu: () => setMenu(null), onDelete }),
    [onBlockerAction, onRetryTurn, editorDocumentId, onContextMenu, onDelete],
  );

  /** A press inside the selected text may drag it out; a release without moving places the caret. */
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || event.metaKey || event.ctrlKey || event.altKey || event.shiftKey || event.detail > 1) return;
    const selection = window.getSelection();
    if (selection === null || selection.isCollapsed || selection.rangeCount === 0) return;
    const text = selectionIn(event.currentTarget);
    const inside = [...Array(selection.rangeCount).keys()].some((index) => [...selection.getRangeAt(index).getClientRects()].some((box) => event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom));
    if (text === null || !inside) return;
    event.preventDefault();
    startSourceDrag({ source: { kind: 'selection', text }, label: selectionLabel(text) }, event.clientX, event.clientY, {
      onClick: (up) => {
        const caret = document.caretRangeFromPoint?.(up.clientX, up.clientY);
        if (caret !== null && caret !== undefined) selection.setBaseAndExtent(caret.startContainer, caret.startOffset, caret.startContainer, caret.startOffset);
      },
    });
  };

  const updateSelection = () => {
    const list = listRef.current;
    if (list === null) return;
    const element = [...list.querySelectorAll<HTMLElement>('[data-message-id]')].find((candidate) => selectionIn(candidate) !== null);
    setSelectedEntry(element?.dataset.messageId ?? null);
  };

  if (entries.length === 0) {
    const needsModel = mode === 'local' && storage !== null && !hasInstalledChatModel(storage);
    return (
      <div className={styles.panel}>
        <ToolsNote documentId={documentId} />
        <div className={styles.emptyState} data-testid="chat-empty">
          {needsModel ? (
            <>
              <p className={styles.emptyTitle}>AI features need a model.</p>
              <p className={styles.emptyText}>Download one to start free.</p>
              <button type="button" className={styles.primaryButton} onClick={() => openSettings('models')}>
                Open Models
              </button>
            </>
          ) : (
            <>
              <p className={styles.emptyTitle}>Ask questions about this document</p>
              <p className={styles.emptyText}>Use the input at the bottom to chat with AI</p>
            </>
          )}
        </div>
        {loading && (
          <div className={styles.typing} aria-label="Working">
            <Sparkle size={16} />
          </div>
        )}
      </div>
    );
  }

  return (
    <div className={styles.panel}>
      <ToolsNote documentId={documentId} />
      <div ref={listRef} className={styles.list} data-testid="chat-list" onPointerDown={onPointerDown} onMouseUp={updateSelection} onKeyUp={updateSelection}>
        <SelectionOutline container={listRef} />
        {drawn.map((entry) => (
          <Entry
            key={entry.id}
            entry={entry}
            shared={shared}
            isLatestResult={entry.id === latestResult}
            selectionInside={selectedEntry === entry.id}
            menuPosition={menu !== null && menu.entryId === entry.id && menu.selectedText === null ? menu : null}
          />
        ))}
        {loading && (
          <div className={styles.typing} aria-label="Working" data-testid="chat-typing">
            <Sparkle size={16} />
          </div>
        )}
      </div>
      {showJump && (
        <button type="button" className={styles.jumpButton} title="Scroll to bottom" aria-label="Scroll to bottom" onClick={toBottom}>
          <Icon name="chevron-down" size={16} tint />
        </button>
      )}
      {menu !== null && menu.selectedText !== null && (
        <Menu position={{ x: menu.x, y: menu.y }} onClose={() => setMenu(null)} aria-label="Selection">
          <Menu.Item
            icon="clipboard-list"
            onClick={() => {
              void writeClipboardText(menu.selectedText!).catch(() => undefined);
              setMenu(null);
            }}
          >
            Copy
          </Menu.Item>
          <Menu.Separator />
          <Menu.Item
            icon="chat"
            onClick={() => {
              insertIntoOmnibox(`"${menu.selectedText!.trim()}"`);
              setMenu(null);
            }}
          >
            Ask about this
          </Menu.Item>
        </Menu>
      )}
    </div>
  );
}
