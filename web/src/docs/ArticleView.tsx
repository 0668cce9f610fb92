// One article of the manual, read-only, in the editor's live Markdown rendering with the manual's
// media, icons and actions. Links go to a heading here, to another article, or out through the
// page's link policy.

import { useEffect, useRef, useState } from 'react';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { followLink } from '../documents/api';
import { markdownLanguage, wrappingExtension } from '../editor/extensions';
import { headingsField } from '../editor/headings';
import { liveRendering } from '../editor/live/liveRendering';
import { linkUrlAt } from '../editor/markdown/linkClicks';
import { THEME_DEFAULTS } from '../editor/settings/editorSettings';
import { editorTheme } from '../editor/theme/editorTheme';
import { syntaxColours } from '../editor/theme/highlightStyle';
import { manualDecorations, type ActionHandler } from './manualDecorations';
import { manualLinkKind } from './manualIndex';
import styles from './Docs.module.css';

export interface ArticleViewProps {
  readonly content: string;
  readonly anchor: string | null;
  readonly scrollTop: number;
  readonly onOpenArticle: (id: string, anchor: string | null, newTab: boolean) => void;
  readonly onAction: ActionHandler;
  readonly onScrollStored: (scrollTop: number) => void;
  readonly onAnchorUsed: () => void;
}

function scrollToAnchor(view: EditorView, anchor: string): boolean {
  const heading = view.state.field(headingsField).find((item) => item.anchor === anchor);
  if (heading === undefined) return false;
  view.dispatch({ effects: EditorView.scrollIntoView(heading.from, { y: 'start' }) });
  return true;
}

export function ArticleView(props: ArticleViewProps) {
  const host = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (host.current === null) return undefined;
    let view: EditorView;
    try {
      const dark = window.matchMedia?.('(prefers-color-scheme: dark)').matches ?? false;
      view = new EditorView({
        parent: host.current,
        state: EditorState.create({
          doc: props.content,
          extensions: [
            EditorState.readOnly.of(true),
            EditorView.editable.of(false),
            wrappingExtension(true),
            // The article reads as a document: the prose font and the editor's styles of headings,
            // emphasis, lists, links and code.
            editorTheme({ ...THEME_DEFAULTS, layout: 'document' }),
            markdownLanguage(),
            syntaxColours(dark ? 'dark' : 'light'),
            headingsField,
            liveRendering(),
            manualDecorations((label, command, params) => latest.current.onAction(label, command, params)),
            EditorView.domEventHandlers({
              mousedown: (event, current) => {
                const pos = current.posAtCoords({ x: event.clientX, y: event.clientY });
                const url = pos === null ? null : linkUrlAt(current.state, pos);
                if (url === null) return false;
                const link = manualLinkKind(url);
                event.preventDefault();
                if (link.kind === 'anchor') scrollToAnchor(current, link.anchor);
                else if (link.kind === 'article') latest.current.onOpenArticle(link.id, link.anchor, event.shiftKey);
                else void followLink(url, null);
                return true;
              },
            }),
          ],
        }),
      });
    } catch (failure) {
      setError(`Failed to render article: ${failure instanceof Error ? failure.message : String(failure)}`);
      return undefined;
    }
    setError(null);
    requestAnimationFrame(() => {
      const { anchor, scrollTop } = latest.current;
      if (anchor !== null) {
        scrollToAnchor(view, anchor);
        latest.current.onAnchorUsed();
      } else view.scrollDOM.scrollTop = scrollTop;
    });
    const store = () => latest.current.onScrollStored(view.scrollDOM.scrollTop);
    window.addEventListener('beforeunload', store);
    return () => {
      window.removeEventListener('beforeunload', store);
      store();
      view.destroy();
    };
  }, [props.content]);

  if (error !== null) return <p className={styles.message}>{error}</p>;
  return <div ref={host} className={styles.article} data-testid="docs-article" />;
}
