// Following links in the editor: a press with the primary modifier, or a plain single click with
// an empty selection, on a link that has a URL part hands the classified target to the host.

import type { EditorState, Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { classifyLink, type LinkTarget } from '../../files/linkClassification';
import { isMacPlatform } from '../../files/platform';
import { treeUpTo } from './codeBlocks';

export type NavigateLink = (target: LinkTarget, href: string) => void;

/** The URL of the link with a URL part at `pos` (without surrounding angle brackets), or null. */
export function linkUrlAt(state: EditorState, pos: number): string | null {
  const tree = treeUpTo(state, Math.min(state.doc.length, pos + 1));
  for (const side of [1, -1] as const) {
    for (let node: ReturnType<typeof tree.resolveInner> | null = tree.resolveInner(pos, side); node !== null; node = node.parent) {
      if (node.name !== 'Link') continue;
      if (pos < node.from || pos > node.to) break;
      const url = node.getChild('URL');
      if (url === null) return null;
      return state.sliceDoc(url.from, url.to).replace(/^<(.*)>$/, '$1');
    }
  }
  return null;
}

/** How long a plain click waits before following, so that the first click of a double click never does. */
export const PLAIN_CLICK_DELAY_MS = 300;

export function linkClicks(navigate: () => NavigateLink | undefined): Extension {
  let pressedWithModifier = false;
  let pending: ReturnType<typeof setTimeout> | null = null;
  const cancelPending = () => {
    if (pending !== null) clearTimeout(pending);
    pending = null;
  };
  const targetAt = (view: EditorView, event: MouseEvent): { target: LinkTarget; url: string } | null => {
    const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
    if (pos === null) return null;
    const url = linkUrlAt(view.state, pos);
    if (url === null) return null;
    const target = classifyLink(url);
    return target.kind === 'unsupported' || navigate() === undefined ? null : { target, url };
  };
  return EditorView.domEventHandlers({
    mousedown: (event, view) => {
      cancelPending();
      pressedWithModifier = false;
      if (event.button !== 0) return false;
      const primary = isMacPlatform() ? event.metaKey : event.ctrlKey;
      if (!primary) return false;
      const found = targetAt(view, event);
      if (found === null) return false;
      event.preventDefault();
      pressedWithModifier = true;
      navigate()?.(found.target, found.url);
      return true;
    },
    click: (event, view) => {
      if (pressedWithModifier) {
        pressedWithModifier = false;
        return true;
      }
      if (event.button !== 0 || event.detail !== 1 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return false;
      if (!view.state.selection.main.empty) return false;
      const found = targetAt(view, event);
      if (found === null) return false;
      pending = setTimeout(() => {
        pending = null;
        if (view.state.selection.main.empty) navigate()?.(found.target, found.url);
      }, PLAIN_CLICK_DELAY_MS);
      return true;
    },
    dblclick: () => {
      cancelPending();
      return false;
    },
  });
}
