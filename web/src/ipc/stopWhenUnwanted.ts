// The Stop of a one-call model command (an inline insert, a fix): the call is sent with a cancel
// key, and once the page no longer waits for its answer (the entry was closed, replaced or
// cancelled) the back end is told to stop it, so that the engine is free for the next request.

import { llm } from './api';

interface WatchedStore<S> {
  getState(): S;
  subscribe(listener: (state: S) => void): () => void;
}

/** Watches `store` until the returned function is called; the first state in which `wanted` is false stops the call under `cancelKey`. */
export function stopWhenUnwanted<S>(store: WatchedStore<S>, wanted: (state: S) => boolean, cancelKey: string): () => void {
  let done = false;
  const stop = () => {
    if (done) return;
    done = true;
    unsubscribe();
    llm.cancelChat(cancelKey).catch((error: unknown) => console.warn('[ipc] cancel_chat IPC failed:', error));
  };
  const unsubscribe = store.subscribe((state) => {
    if (!wanted(state)) stop();
  });
  return () => {
    done = true;
    unsubscribe();
  };
}
