// The scroll offset of a preview, kept per path: restored once the content is tall enough (it may
// still be rendering: a long PDF on a busy machine can take many seconds, so the restore waits up to
// 30 s, and a scroll of the user's own ends it), noted on every scroll and saved shortly after the
// last one.

export const RESTORE_INTERVAL_MS = 200;
export const RESTORE_ATTEMPTS = 150;
export const SAVE_DELAY_MS = 500;

export interface ScrollMemoryOptions {
  readonly element: HTMLElement;
  readonly saved: number | null;
  readonly save: (offset: number) => void;
}

/** Starts restoring and noting; the returned stop saves the last noted offset at once. */
export function trackScroll({ element, saved, save }: ScrollMemoryOptions): { stop(): void; flush(): void } {
  let restoring = saved !== null && saved > 0;
  let ownScrollPending = false;
  let attempts = 0;
  let restoreTimer: ReturnType<typeof setTimeout> | null = null;
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let noted: number | null = null;

  const tryRestore = () => {
    restoreTimer = null;
    if (!restoring || saved === null) return;
    attempts += 1;
    if (element.scrollHeight - element.clientHeight >= saved) {
      ownScrollPending = element.scrollTop !== saved;
      element.scrollTop = saved;
      restoring = false;
      return;
    }
    if (attempts < RESTORE_ATTEMPTS) restoreTimer = setTimeout(tryRestore, RESTORE_INTERVAL_MS);
    else restoring = false;
  };

  const flush = () => {
    if (saveTimer !== null) clearTimeout(saveTimer);
    saveTimer = null;
    if (noted !== null) save(noted);
  };

  const onScroll = () => {
    if (ownScrollPending) ownScrollPending = false;
    else restoring = false;
    noted = element.scrollTop;
    if (saveTimer !== null) clearTimeout(saveTimer);
    saveTimer = setTimeout(flush, SAVE_DELAY_MS);
  };

  element.addEventListener('scroll', onScroll, { passive: true });
  if (restoring) tryRestore();
  return {
    flush,
    stop: () => {
      element.removeEventListener('scroll', onScroll);
      if (restoreTimer !== null) clearTimeout(restoreTimer);
      flush();
    },
  };
}
