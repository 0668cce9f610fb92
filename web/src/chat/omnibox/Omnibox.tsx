// The one text field at the foot of the chat column: chat messages for the selected document, slash
// commands with their palette, pasted images, the queue of messages waiting for a running turn, and
// the stop button while the AI works (a turn, or an Ostrel run of the document, which Stop cancels first).

import { useCallback, useEffect, useMemo, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import { toast } from 'sonner';
import { Icon } from '../../components/Icon';
import { chat, useChatStore } from '../chatStore';
import { OMNIBOX_INSERT_EVENT, withInsertedText } from '../omniboxInsert';
import { submitChat } from '../submit';
import { MAX_PENDING_ATTACHMENTS, type ChatEntry, type PendingAttachment, type QueuedChatMessage } from '../types';
import { availableCommands, runSlashCommand } from './runCommand';
import { ATTACHMENT_MIMES, prepareImage } from './imagePrep';
import { queuePreview, recallList } from './recall';
import { CATEGORY_TITLES, findCommand, isCommandMode, itemCategory, palettePrefix, paletteItems, parseInput, shownShortcut, type PaletteItem } from './slashCommands';
import { paletteOstrels, pickOstrel } from './paletteOstrels';
import { useSourceDragStore, useSourceDrop, type SourceDropDetail } from '../sourceDrag/sourceDrag';
import styles from '../Chat.module.css';

const MAX_FIELD_HEIGHT = 120;
const EMPTY_ENTRIES: readonly ChatEntry[] = [];
const EMPTY_QUEUE: readonly QueuedChatMessage[] = [];
const EMPTY_IMAGES: readonly PendingAttachment[] = [];

let focusField: (() => void) | null = null;

/** Focuses the omnibox (the window command "view.focusOmnibox"). */
export function focusOmnibox(): void {
  focusField?.();
}

export interface OmniboxProps {
  readonly documentId: string | null;
  readonly disabled: boolean;
  readonly placeholder?: string;
  /** Stops the Ostrel run of the document under way; absent while none runs. */
  readonly stopOstrelRun?: () => void;
}

export function Omnibox({ documentId, disabled, placeholder = 'Enter message or /command...', stopOstrelRun }: OmniboxProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const selectionDragged = useSourceDragStore((state) => state.payload?.source.kind === 'selection');
  const paletteList = useRef<HTMLDivElement>(null);
  const [text, setTextState] = useState('');
  const [focused, setFocused] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const recall = useRef<{ list: string[]; index: number; draft: string } | null>(null);
  const loading = useChatStore((state) => (documentId === null ? false : state.loadingDocuments[documentId] === true));
  const working = loading || stopOstrelRun !== undefined;
  const queue = useChatStore((state) => (documentId === null ? EMPTY_QUEUE : (state.queuedMessages[documentId] ?? EMPTY_QUEUE)));
  const images = useChatStore((state) => (documentId === null ? EMPTY_IMAGES : (state.pendingAttachments[documentId] ?? EMPTY_IMAGES)));
  const entries = useChatStore((state) => (documentId === null ? EMPTY_ENTRIES : (state.documents[documentId] ?? EMPTY_ENTRIES)));

  const setText = useCallback(
    (next: string) => {
      setTextState(next);
      if (documentId !== null) chat.setDraft(documentId, next);
    },
    [documentId],
  );

  // Another document: its own draft, recall and palette closed.
  useEffect(() => {
    recall.current = null;
    setTextState(documentId === null ? '' : chat.getDraft(documentId));
    setPaletteOpen(false);
  }, [documentId]);

  useEffect(() => {
    focusField = () => field.current?.focus();
    return () => {
      focusField = null;
    };
  }, []);

  // The field grows with its content up to its limit, and while empty with its placeholder, which
  // wraps in a narrow chat column; it is measured again when the column's width changes.
  useEffect(() => {
    const element = field.current;
    if (element === null) return undefined;
    const fit = () => {
      const measured = element.value === '' && element.placeholder !== '';
      if (measured) element.value = element.placeholder;
      element.style.height = 'auto';
      // The border box holds the content and the borders: without them the last line would scroll.
      const wanted = element.scrollHeight + element.offsetHeight - element.clientHeight;
      if (measured) element.value = '';
      element.style.height = `${Math.min(wanted, MAX_FIELD_HEIGHT)}px`;
      element.style.overflowY = wanted > MAX_FIELD_HEIGHT ? 'auto' : 'hidden';
    };
    fit();
    if (typeof ResizeObserver === 'undefined') return undefined;
    let width = element.clientWidth;
    const observer = new ResizeObserver(() => {
      if (element.clientWidth === width) return;
      width = element.clientWidth;
      fit();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [text, placeholder]);

  const appendText = useCallback(
    (insert: string) => {
      setTextState((current) => {
        const next = withInsertedText(current, insert);
        if (documentId !== null) chat.setDraft(documentId, next);
        return next;
      });
      field.current?.focus();
    },
    [documentId],
  );

  useEffect(() => {
    const onInsert = (event: Event) => {
      const inserted = (event as CustomEvent<{ text?: unknown }>).detail?.text;
      if (typeof inserted === 'string') appendText(inserted);
    };
    window.addEventListener(OMNIBOX_INSERT_EVENT, onInsert);
    return () => window.removeEventListener(OMNIBOX_INSERT_EVENT, onInsert);
  }, [appendText]);

  const onSourceDrop = useCallback(
    ({ payload }: SourceDropDetail) => {
      if (payload.source.kind === 'selection') appendText(payload.source.text);
    },
    [appendText],
  );
  useSourceDrop(box, onSourceDrop);

  const prefix = palettePrefix(text);
  const { recent, ostrels, loadingOstrels } = paletteOstrels();
  const items = useMemo(() => (paletteOpen ? paletteItems(prefix, availableCommands(), recent, ostrels) : []), [paletteOpen, prefix, recent, ostrels]);
  useEffect(() => setHighlight(0), [prefix]);
  useEffect(() => {
    paletteList.current?.querySelector('[data-highlighted="true"]')?.scrollIntoView?.({ block: 'nearest' });
  }, [highlight, paletteOpen]);

  const clear = () => {
    setText('');
    setPaletteOpen(false);
  };

  const pick = (item: PaletteItem) => {
    if (item.kind === 'ostrel') {
      pickOstrel(item.ostrel.id, documentId);
      clear();
      return;
    }
    if (item.command.argument?.required === true) {
      setText(`/${item.command.name} `);
      field.current?.focus();
      return;
    }
    runSlashCommand(item.command.name, '');
    clear();
  };

  const submit = async () => {
    if (disabled || (text.trim() === '' && images.length === 0)) return;
    const parsed = parseInput(text);
    if (parsed.kind === 'command') {
      const highlighted = items[highlight];
      if (parsed.name === '') {
        if (highlighted !== undefined) pick(highlighted);
        else clear();
        return;
      }
      const known = findCommand(parsed.name, availableCommands());
      if (known !== undefined) runSlashCommand(known.name, parsed.args);
      else if (paletteOpen && highlighted !== undefined) {
        if (highlighted.kind === 'command' && parsed.args !== '') runSlashCommand(highlighted.command.name, parsed.args);
        else {
          pick(highlighted);
          return;
        }
      } else console.info('Unknown command:', parsed.name);
      clear();
      return;
    }
    if (await submitChat(parsed.content)) clear();
  };

  const stop = async () => {
    if (documentId === null) return;
    if (stopOstrelRun !== undefined) {
      stopOstrelRun();
      return;
    }
    const inflight = await chat.cancelChat(documentId);
    if (inflight !== null) {
      setText(inflight);
      return;
    }
    const oldest = chat.dequeueMessage(documentId);
    if (oldest === null) return;
    for (const image of oldest.attachments ?? []) if (!chat.addPendingAttachment(documentId, image)) URL.revokeObjectURL(image.objectUrl);
    setText(oldest.content);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    const element = event.currentTarget;
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void submit();
      return;
    }
    if (paletteOpen && items.length > 0 && (event.key === 'ArrowDown' || event.key === 'ArrowUp' || event.key === 'Tab')) {
      event.preventDefault();
      if (event.key === 'Tab') pick(items[highlight] ?? items[0]!);
      else setHighlight((current) => Math.min(items.length - 1, Math.max(0, current + (event.key === 'ArrowDown' ? 1 : -1))));
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      if (paletteOpen) setPaletteOpen(false);
      else if (text !== '') clear();
      else if (working) void stop();
      return;
    }
    if (isCommandMode(text) || element.selectionStart !== element.selectionEnd || documentId === null) return;
    const caret = element.selectionStart;
    if (event.key === 'ArrowUp' && !text.slice(0, caret).includes('\n')) {
      if (recall.current === null) {
        const list = recallList(entries, queue);
        if (list.length === 0) return;
        recall.current = { list, index: list.length, draft: text };
      }
      const state = recall.current;
      if (state.index === 0) return;
      event.preventDefault();
      state.index -= 1;
      showRecalled(state.list[state.index]!);
    } else if (event.key === 'ArrowDown' && recall.current !== null && !text.slice(caret).includes('\n')) {
      event.preventDefault();
      const state = recall.current;
      state.index += 1;
      if (state.index >= state.list.length) {
        recall.current = null;
        showRecalled(state.draft);
      } else showRecalled(state.list[state.index]!);
    }
  };

  const showRecalled = (recalled: string) => {
    const changed = recalled !== text;
    setTextState(recalled);
    if (documentId !== null) chat.setDraft(documentId, recalled);
    if (changed) requestAnimationFrame(() => field.current?.setSelectionRange(recalled.length, recalled.length));
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    if (documentId === null) return;
    const files = [...event.clipboardData.files].filter((file) => ATTACHMENT_MIMES.includes(file.type as never));
    if (files.length === 0) return;
    if (!event.clipboardData.types.includes('text/plain')) event.preventDefault();
    void (async () => {
      for (const file of files) {
        if (chat.getPendingAttachments(documentId).length >= MAX_PENDING_ATTACHMENTS) {
          toast.warning(`Attachment limit reached: up to ${MAX_PENDING_ATTACHMENTS} images per message`);
          return;
        }
        try {
          const prepared = await prepareImage(file);
          if (!chat.addPendingAttachment(documentId, prepared)) {
            URL.revokeObjectURL(prepared.objectUrl);
            toast.warning(`Attachment limit reached: up to ${MAX_PENDING_ATTACHMENTS} images per message`);
            return;
          }
        } catch (error) {
          toast.error(`Could not attach image: ${error instanceof Error ? error.message : String(error)}`);
        }
      }
    })();
  };

  const commandMode = isCommandMode(text);
  const showStop = working && text.trim() === '';
  const showSend = !showStop && (focused || working || text !== '' || images.length > 0);

  return (
    <div ref={box} className={styles.omnibox} data-drop-target={selectionDragged ? 'insert' : undefined} data-testid="omnibox">
      {queue.length > 0 && (
        <div className={styles.queue} aria-label="Queued messages">
          {queue.map((message, index) => (
            <span key={message.id} className={styles.queueBadge} title={message.content}>
              <span className={styles.queueNumber}>{index + 1}</span>
              {queuePreview(message.content)}
              <button type="button" aria-label="Remove from queue" title="Remove from queue" onClick={() => documentId !== null && chat.removeFromQueue(documentId, message.id)}>
                <Icon name="x" size={12} tint />
              </button>
            </span>
          ))}
        </div>
      )}
      {images.length > 0 && documentId !== null && (
        <div className={styles.pendingImages}>
          {images.map((image) => (
            <span key={image.id} className={styles.pendingImage} title={image.name ?? `${image.width} × ${image.height} px`}>
              <img src={image.objectUrl} alt={image.name ?? 'Attached image'} />
              <button type="button" aria-label="Remove image" title="Remove image" onClick={() => chat.removePendingAttachment(documentId, image.id)}>
                <Icon name="x" size={12} tint />
              </button>
            </span>
          ))}
          {images.length > 5 && (
            <span className={styles.imageCounter}>
              {images.length}/{MAX_PENDING_ATTACHMENTS}
            </span>
          )}
        </div>
      )}
      {paletteOpen && commandMode && (
        <div className={styles.palette} role="listbox" aria-label="Commands" ref={paletteList}>
          {loadingOstrels && items.length === 0 ? (
            <>
              <div className={styles.paletteHeader}>Commands</div>
              <div className={styles.paletteEmpty}>Loading...</div>
            </>
          ) : items.length === 0 ? (
            <>
              <div className={styles.paletteHeader}>Commands</div>
              <div className={styles.paletteEmpty}>No matches for &quot;{prefix}&quot;</div>
            </>
          ) : (
            <>
              <div className={styles.paletteHeader}>
                Commands &amp; Ostrels <span className={styles.paletteHint}>↑↓ navigate, Enter select</span>
              </div>
              {items.map((item, index) => {
                const category = itemCategory(item);
                const groupStart = index === 0 || itemCategory(items[index - 1]!) !== category;
                return (
                  <div key={item.kind === 'ostrel' ? `${item.category}:${item.ostrel.id}` : item.command.name}>
                    {groupStart && <div className={styles.paletteGroup}>{CATEGORY_TITLES[category]}</div>}
                    <div
                      role="option"
                      aria-selected={index === highlight}
                      data-highlighted={index === highlight ? 'true' : undefined}
                      className={styles.paletteItem}
                      onPointerEnter={() => setHighlight(index)}
                      onMouseDown={(event) => event.preventDefault()}
                      onClick={() => pick(item)}
                    >
                      {item.kind === 'ostrel' ? (
                        <>
                          {item.ostrel.icon !== undefined && <Icon name={item.ostrel.icon} size={14} tint />}
                          <span className={styles.paletteName}>{item.ostrel.name}</span>
                          <span className={styles.paletteDescription}>{item.ostrel.description}</span>
                        </>
                      ) : (
                        <>
                          <span className={styles.paletteName}>
                            /{item.command.name}
                            {item.command.argument !== undefined && (item.command.argument.required ? ` <${item.command.argument.name}>` : ` [${item.command.argument.name}]`)}
                          </span>
                          <span className={styles.paletteDescription}>{item.command.description}</span>
                          {item.command.shortcut !== undefined && <span className={styles.paletteShortcut}>{shownShortcut(item.command.shortcut)}</span>}
                        </>
                      )}
                    </div>
                  </div>
                );
              })}
            </>
          )}
        </div>
      )}
      <div className={styles.omniboxRow}>
        <span className={styles.modeSign} aria-hidden="true">
          {commandMode ? '/' : <Icon name="chat" size={16} tint />}
        </span>
        <textarea
          ref={field}
          className={styles.omniboxField}
          rows={1}
          value={text}
          disabled={disabled}
          placeholder={placeholder}
          aria-label="Message"
          onChange={(event) => {
            recall.current = null;
            setText(event.target.value);
            setPaletteOpen(isCommandMode(event.target.value));
          }}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
          onFocus={() => setFocused(true)}
          onBlur={() => {
            setFocused(false);
            setPaletteOpen(false);
          }}
        />
        {showStop && (
          <button type="button" className={styles.sendButton} title="Stop generation (Esc)" aria-label="Stop generation (Esc)" onClick={() => void stop()}>
            <Icon name="circle" size={16} tint />
          </button>
        )}
        {showSend && (
          <button
            type="button"
            className={styles.sendButton}
            title={working ? 'Queue message (Enter)' : 'Send (Enter)'}
            aria-label={working ? 'Queue message (Enter)' : 'Send (Enter)'}
            disabled={text.trim() === '' && images.length === 0}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => void submit()}
          >
            <Icon name="arrow-up" size={16} tint />
          </button>
        )}
      </div>
    </div>
  );
}
