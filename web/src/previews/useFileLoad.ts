// Loads what a view shows for a path; a result that arrives after the path changed or the view
// closed is dropped.

import { useEffect, useState } from 'react';
import { errorText } from '../ipc/answer';

export type Loaded<T> = { readonly state: 'loading' } | { readonly state: 'ready'; readonly value: T } | { readonly state: 'failed'; readonly error: string };

export function useFileLoad<T>(path: string, load: (path: string) => Promise<T>): Loaded<T> {
  const [loaded, setLoaded] = useState<{ path: string; result: Loaded<T> }>({ path, result: { state: 'loading' } });
  useEffect(() => {
    let live = true;
    setLoaded({ path, result: { state: 'loading' } });
    load(path).then(
      (value) => live && setLoaded({ path, result: { state: 'ready', value } }),
      (error: unknown) => live && setLoaded({ path, result: { state: 'failed', error: errorText(error) } }),
    );
    return () => {
      live = false;
    };
    // The loader is fixed per view; only the path starts a new load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path]);
  return loaded.path === path ? loaded.result : { state: 'loading' };
}
