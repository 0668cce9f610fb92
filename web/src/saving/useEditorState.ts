// The document state of one mounted editor as a React hook: made once per mount and loaded for its
// path; a save that runs when the editor goes away still completes. The window coming back to the
// front looks for a change on disk too: a file no watched folder holds has no watcher's notice.

import { useEffect, useState, useSyncExternalStore } from 'react';
import { DocumentState, type DocumentStateOptions, type DocumentStateView } from './documentState';

export function useEditorState(path: string, options: DocumentStateOptions = {}): { readonly state: DocumentState; readonly view: DocumentStateView } {
  const [state] = useState(() => new DocumentState(options));
  useEffect(() => {
    void state.load(path);
  }, [state, path]);
  useEffect(() => state.attach(), [state]);
  useEffect(() => {
    const onBack = () => {
      if (document.visibilityState === 'visible') void state.followDisk(true);
    };
    window.addEventListener('focus', onBack);
    document.addEventListener('visibilitychange', onBack);
    return () => {
      window.removeEventListener('focus', onBack);
      document.removeEventListener('visibilitychange', onBack);
    };
  }, [state]);
  const view = useSyncExternalStore(state.subscribe, state.getView, state.getView);
  return { state, view };
}
