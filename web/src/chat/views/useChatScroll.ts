// The chat list's scrolling: a new question is put at the top and kept there while its answer grows
// below it, until the user scrolls; a document's chat opens at its end; a button jumps to the end
// when more lies below. The page's own scrolls open a short window in which scroll events are not
// taken as the user's.

import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { chat, chatStore } from '../chatStore';

const OWN_SCROLL_WINDOW_MS = 600;
const AT_BOTTOM_PX = 24;
const REPIN_TOLERANCE_PX = 4;
const DEFAULT_MARGIN_PX = 16;

const prefersReducedMotion = () => window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;

function marginOf(list: HTMLElement): number {
  const value = parseFloat(getComputedStyle(list.parentElement ?? list).getPropertyValue('--chat-scroll-margin'));
  return Number.isFinite(value) ? value : DEFAULT_MARGIN_PX;
}

export function useChatScroll(listRef: RefObject<HTMLDivElement | null>, documentId: string, entryCount: number, anchor: string | undefined) {
  const ownScrollUntil = useRef(0);
  const userScrolled = useRef(false);
  const atBottom = useRef(true);
  const seenAnchor = useRef<string | null | undefined>(undefined);
  const waitingForFirst = useRef(false);
  const [showJump, setShowJump] = useState(false);

  const scrollTo = useCallback(
    (top: number, smooth: boolean) => {
      const list = listRef.current;
      if (list === null) return;
      ownScrollUntil.current = performance.now() + OWN_SCROLL_WINDOW_MS;
      const clamped = Math.max(0, Math.min(top, list.scrollHeight - list.clientHeight));
      list.scrollTo({ top: clamped, behavior: smooth && !prefersReducedMotion() ? 'smooth' : 'auto' });
    },
    [listRef],
  );

  const toBottom = useCallback(() => {
    const list = listRef.current;
    if (list !== null) scrollTo(list.scrollHeight, false);
  }, [listRef, scrollTo]);

  const entryTop = useCallback(
    (id: string): number | null => {
      const list = listRef.current;
      const element = list?.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(id)}"]`);
      if (list === null || list === undefined || element === null || element === undefined) return null;
      return element.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop;
    },
    [listRef],
  );

  const toEntry = useCallback(
    (id: string, smooth: boolean) => {
      const top = entryTop(id);
      const list = listRef.current;
      if (top !== null && list !== null) scrollTo(top - marginOf(list), smooth);
    },
    [entryTop, listRef, scrollTo],
  );

  // A document's chat opens at its end; an empty one waits for its first entries.
  useEffect(() => {
    userScrolled.current = false;
    seenAnchor.current = undefined;
    if (chat.getMessages(documentId).length > 0) {
      chat.clearAnchor(documentId);
      seenAnchor.current = null;
      requestAnimationFrame(toBottom);
      waitingForFirst.current = false;
    } else {
      waitingForFirst.current = true;
    }
  }, [documentId]);

  useEffect(() => {
    if (!waitingForFirst.current || entryCount === 0) return;
    waitingForFirst.current = false;
    if (anchor === undefined) requestAnimationFrame(toBottom);
  }, [entryCount, anchor, toBottom]);

  // A new anchor is put at the top, on this frame and the next (while it is still the anchor).
  useEffect(() => {
    if (anchor === undefined || anchor === seenAnchor.current) return;
    const first = seenAnchor.current === undefined && !waitingForFirst.current;
    seenAnchor.current = anchor;
    if (first) return;
    userScrolled.current = false;
    const stillAnchor = () => chatStore.getState().anchorMessages[documentId] === anchor;
    requestAnimationFrame(() => {
      if (!stillAnchor()) return;
      toEntry(anchor, false);
      requestAnimationFrame(() => {
        if (stillAnchor()) toEntry(anchor, false);
      });
    });
  }, [anchor, documentId, toEntry]);

  // Content changes: the anchor is held at the top, and the jump button follows what lies below.
  useEffect(() => {
    const list = listRef.current;
    if (list === null) return undefined;
    let frame = 0;
    let lastHeight = list.scrollHeight;
    const check = () => {
      frame = 0;
      const height = list.scrollHeight;
      if (anchor !== undefined && !userScrolled.current && height !== lastHeight) {
        const top = entryTop(anchor);
        if (top !== null && Math.abs(top - list.scrollTop - marginOf(list)) >= REPIN_TOLERANCE_PX) toEntry(anchor, false);
      }
      lastHeight = height;
      setShowJump(list.scrollHeight - list.scrollTop - list.clientHeight > AT_BOTTOM_PX);
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(check);
    };
    const mutations = new MutationObserver(schedule);
    mutations.observe(list, { childList: true, subtree: true, characterData: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    resize?.observe(list);
    const onScroll = () => {
      if (performance.now() > ownScrollUntil.current) userScrolled.current = true;
      atBottom.current = list.scrollHeight - list.scrollTop - list.clientHeight <= AT_BOTTOM_PX;
      schedule();
    };
    const onFocus = () => {
      if (!atBottom.current) return;
      requestAnimationFrame(() => {
        toBottom();
        requestAnimationFrame(toBottom);
      });
    };
    list.addEventListener('scroll', onScroll, { passive: true });
    window.addEventListener('focus', onFocus);
    schedule();
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      mutations.disconnect();
      resize?.disconnect();
      list.removeEventListener('scroll', onScroll);
      window.removeEventListener('focus', onFocus);
    };
  }, [listRef, anchor, entryTop, toEntry, toBottom]);

  return { showJump, toBottom, toEntry };
}
