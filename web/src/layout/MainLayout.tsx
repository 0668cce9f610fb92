// The frame of the window: top bar, the Explorer on the left, the centre, the chat panel on the
// right and the status bar, with the two resize handles between them. Each region draws inside its
// own error boundary, so a failing view never takes the frame (or the unsaved work) with it.

import { useCallback, useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { CHAT_LIMITS, computePanelLayout, EXPLORER_LIMITS } from '../stores/panelWidths';
import { useLayoutStore } from '../stores/layoutStore';
import { ResizeHandle } from './ResizeHandle';
import { Sidebar } from './Sidebar';
import { DragPreviewCard } from './DragPreviewCard';
import { useWindowDrops } from './useWindowDrops';
import { useWindowWidth } from './useWindowWidth';
import styles from './MainLayout.module.css';

export interface MainLayoutProps {
  /** The top bar's content. */
  readonly topBar: ReactNode;
  readonly centre: ReactNode;
  readonly rightPanel: ReactNode | null;
  readonly statusBar: ReactNode;
  readonly dialogs?: ReactNode;
}

export function MainLayout({ topBar, centre, rightPanel, statusBar, dialogs }: MainLayoutProps) {
  const layout = useLayoutStore();
  const windowWidth = useWindowWidth();
  const [dragExplorer, setDragExplorer] = useState<number | null>(null);
  const [dragChat, setDragChat] = useState<number | null>(null);
  const [explorerRefresh, setExplorerRefresh] = useState<{ readonly count: number; readonly newRoot: string | null }>({ count: 0, newRoot: null });
  const refreshExplorer = useCallback(
    (newRoot: string | null) => setExplorerRefresh((current) => ({ count: current.count + 1, newRoot: newRoot ?? current.newRoot })),
    [],
  );
  const drag = useWindowDrops(refreshExplorer);

  const chatShown = rightPanel !== null && layout.rightPanelPinned;
  const shown = useMemo(
    () =>
      computePanelLayout({
        windowWidth,
        storedExplorerWidth: layout.explorerWidth,
        storedChatWidth: layout.chatPanelWidth,
        sidebarPinned: layout.sidebarPinned,
        chatShown,
      }),
    [windowWidth, layout.explorerWidth, layout.chatPanelWidth, layout.sidebarPinned, chatShown],
  );
  const explorerWidth = dragExplorer ?? shown.explorerWidth;
  const chatWidth = dragChat ?? shown.chatWidth;
  const rowStyle = { '--explorer-width': `${explorerWidth}px`, '--chat-width': `${chatWidth}px` } as CSSProperties;


  return (
    <div className={styles.frame}>
      <header className={styles.topBar}>
        <ErrorBoundary region="top bar">{topBar}</ErrorBoundary>
      </header>
      <div className={styles.row} style={rowStyle} data-testid="main-row">
        {layout.sidebarPinned && (
          <>
            <aside className={styles.sidebar} data-drop-zone="explorer" aria-label="Explorer" data-testid="sidebar">
              <ErrorBoundary region="explorer">
                <Sidebar refreshCounter={explorerRefresh.count} newRoot={explorerRefresh.newRoot} />
              </ErrorBoundary>
            </aside>
            <ResizeHandle
              label="Resize explorer panel"
              value={explorerWidth}
              min={EXPLORER_LIMITS.min}
              max={shown.explorerMax}
              edge="right"
              onChange={setDragExplorer}
              onCommit={(width) => {
                setDragExplorer(null);
                layout.setExplorerWidth(width);
              }}
              onReset={layout.resetExplorerWidth}
            />
          </>
        )}
        <main className={styles.centre} data-drop-zone="editor" data-drop-target="insert">
          <ErrorBoundary region="centre">{centre}</ErrorBoundary>
        </main>
        {chatShown && (
          <>
            <ResizeHandle
              label="Resize chat panel"
              value={chatWidth}
              min={CHAT_LIMITS.min}
              max={shown.chatMax}
              edge="left"
              onChange={setDragChat}
              onCommit={(width) => {
                setDragChat(null);
                layout.setChatPanelWidth(width);
              }}
              onReset={layout.resetChatPanelWidth}
            />
            <aside className={styles.chatPanel} aria-label="Chat">
              <ErrorBoundary region="chat">{rightPanel}</ErrorBoundary>
            </aside>
          </>
        )}
      </div>
      <footer className={styles.statusBar}>
        <ErrorBoundary region="status">{statusBar}</ErrorBoundary>
      </footer>
      {dialogs}
      {drag !== null && <DragPreviewCard preview={drag.preview} x={drag.x} y={drag.y} />}
    </div>
  );
}
