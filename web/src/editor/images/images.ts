// Pictures in Markdown documents: the image lines shown as pictures, the resolver's context kept up
// to date, pasting pictures, and the window event through which other parts insert image lines.

import type { Extension } from '@codemirror/state';
import { EditorView, ViewPlugin } from '@codemirror/view';
import { system } from '../../ipc/api';
import { useVirtualDocumentsStore } from '../../stores/virtualDocumentsStore';
import { useWorkspaceRootsStore } from '../../stores/workspaceRootsStore';
import { hostPathFacet } from '../hostPathFacet';
import { imageContextEffect, imageContextField, picturesField, type ImageContext } from './imageDecorations';
import { imageMarkdown } from './imageReference';
import { insertImageLines } from './imageInsert';
import { handlePaste } from './imagePaste';
import { imageTheme } from './imageTheme';

export const INSERT_IMAGES_EVENT = 'ostrel:insert-images';

interface InsertImagesDetail {
  srcs: string[];
  hostPath: string;
  handled: boolean;
}

let appDataPath: string | null = null;
let appDataRequest: Promise<string | null> | null = null;

/** The application data folder, fetched once; asked again after a failure. */
function fetchAppDataPath(): Promise<string | null> {
  if (appDataPath !== null) return Promise.resolve(appDataPath);
  appDataRequest ??= system.getAppDataPath().then(
    (path) => {
      appDataPath = String(path).replace(/\\/g, '/').replace(/\/+$/, '');
      return appDataPath;
    },
    (error: unknown) => {
      appDataRequest = null;
      console.warn('[images] Could not read the application data folder:', error);
      return null;
    },
  );
  return appDataRequest;
}

const contextKeeper = ViewPlugin.fromClass(
  class {
    private readonly stops: (() => void)[] = [];
    private last = '';
    private destroyed = false;

    constructor(private readonly view: EditorView) {
      this.stops.push(useWorkspaceRootsStore.subscribe(() => this.send()));
      this.stops.push(useVirtualDocumentsStore.subscribe(() => this.send()));
      const onInsert = (event: Event) => this.insert(event as CustomEvent<InsertImagesDetail>);
      window.addEventListener(INSERT_IMAGES_EVENT, onInsert);
      this.stops.push(() => window.removeEventListener(INSERT_IMAGES_EVENT, onInsert));
      queueMicrotask(() => this.send());
    }

    private context(): ImageContext {
      const hostPath = this.view.state.facet(hostPathFacet);
      const roots = useWorkspaceRootsStore.getState();
      const importId = hostPath?.startsWith('virtual://') ? (useVirtualDocumentsStore.getState().getEntry(hostPath)?.importId ?? null) : null;
      if (importId !== null && appDataPath === null) {
        void fetchAppDataPath().then((path) => {
          if (path !== null) this.send();
        });
      }
      return { roots: roots.loaded ? roots.roots.map((root) => root.path) : null, importId, appDataPath };
    }

    private send(): void {
      if (this.destroyed) return;
      const context = this.context();
      const key = JSON.stringify(context);
      if (key === this.last) return;
      this.last = key;
      this.view.dispatch({ effects: imageContextEffect.of(context) });
    }

    private insert(event: CustomEvent<InsertImagesDetail>): void {
      const detail = event.detail;
      if (!Array.isArray(detail?.srcs) || detail.srcs.length === 0) return;
      if (detail.hostPath !== this.view.state.facet(hostPathFacet)) return;
      this.view.dispatch(insertImageLines(this.view.state, detail.srcs.map((src) => imageMarkdown(src, ''))));
      detail.handled = true;
    }

    destroy() {
      this.destroyed = true;
      for (const stop of this.stops) stop();
      this.stops.length = 0;
    }
  },
);

export function pictures(): Extension {
  return [imageContextField, picturesField, contextKeeper, imageTheme, EditorView.domEventHandlers({ paste: handlePaste })];
}
