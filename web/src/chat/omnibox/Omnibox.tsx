// The one text field at the foot of the chat column: chat messages for the selected document, slash
// commands with their palette, pasted images, the queue of messages waiting for a running turn, and
// the stop button while the AI works (a turn, or an Ostrel run of the document, which Stop cancels first).

import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../../components/Icon';
import { chat, useChatStore } from '../chatStore';
import { submitChat } from '../submit';
import type { ChatEntry, PendingAttachment, QueuedChatMessage } from '../types';
import { availableCommands, runSlashCommand } from './runCommand';
import { findCommand, isCommandMode, palettePrefix, paletteItems, parseInput, type PaletteItem } from './slashCommands';
import { paletteOstrels, pickOstrel } from './paletteOstrels';
import { useSourceDragStore } from '../sourceDrag/sourceDrag';
import { CommandPalette } from './CommandPalette';
import { useDraftText } from './draftText';
import { useFieldFit } from './fieldFit';
import { attachPastedImages } from './pastedImages';
import { useRecall } from './useRecall';
import { PendingImages, QueuedMessages } from './WaitingToSend';
import styles from '../Chat.module.css';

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
  const [focused, setFocused] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const loading = useChatStore((state) => (documentId === null ? false : state.loadingDocuments[documentId] === true));
  const working = loading || stopOstrelRun !== undefined;
  const queue = useChatStore((state) => (documentId === null ? EMPTY_QUEUE : (state.queuedMessages[documentId] ?? EMPTY_QUEUE)));
  const images = useChatStore((state) => (documentId === null ? EMPTY_IMAGES : (state.pendingAttachments[documentId] ?? EMPTY_IMAGES)));
  const entries = useChatStore((state) => (documentId === null ? EMPTY_ENTRIES : (state.documents[documentId] ?? EMPTY_ENTRIES)));
  const { text, setText } = useDraftText(documentId, field, box);
  const recall = useRecall(entries, queue, (recalled) => {
    const changed = recalled !== text;
    setText(recalled);
    if (changed) requestAnimationFrame(() => field.current?.setSelectionRange(recalled.length, recalled.length));
  });

  // Another document: its own draft (draftText.ts), recall and palette closed.
  useEffect(() => {
    recall.reset();
    setPaletteOpen(false);
  }, [documentId]);

  useEffect(() => {
    focusField = () => field.current?.focus();
    return () => {
      focusField = null;
    };
  }, []);

  useFieldFit(field, text, placeholder);

  const prefix = palettePrefix(text);
  const { recent, ostrels, loadingOstrels } = paletteOstrels();
  const items = useMemo(() => (paletteOpen ? paletteItems(prefix, availableCommands(), recent, ostrels) : []), [paletteOpen, prefix, recent, ostrels]);
  useEffect(() => setHighlight(0), [prefix]);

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
    recall.key(event, text);
  };

  const commandMode = isCommandMode(text);
  const showStop = working && text.trim() === '';
  const showSend = !showStop && (focused || working || text !== '' || images.length > 0);

  return (
    <div ref={box} className={styles.omnibox} data-drop-target={selectionDragged ? 'insert' : undefined} data-testid="omnibox">
      <QueuedMessages documentId={documentId} queue={queue} />
      <PendingImages documentId={documentId} images={images} />
      {paletteOpen && commandMode && <CommandPalette items={items} prefix={prefix} loadingOstrels={loadingOstrels} highlight={highlight} onHighlight={setHighlight} onPick={pick} />}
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
            recall.reset();
            setText(event.target.value);
            setPaletteOpen(isCommandMode(event.target.value));
          }}
          onKeyDown={onKeyDown}
          onPaste={(event) => documentId !== null && attachPastedImages(documentId, event)}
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
