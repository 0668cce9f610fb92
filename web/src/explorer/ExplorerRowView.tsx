// One row of the Explorer panel, drawn from its row record. Rows only draw and dispatch: opening,
// toggling and the operations live in the panel and the operation modules.

import type { CSSProperties, MouseEvent as ReactMouseEvent, PointerEvent as ReactPointerEvent, ReactNode } from 'react';
import { Icon } from '../components/Icon';
import { extensionOf, isDocumentPath, isImageFile, isVirtualPath } from '../files/fileKinds';
import type { ExplorerRow } from './explorerRows';
import { rowIndent } from './explorerRows';
import type { IndexStatus } from '../files/fileTree';
import { directFileCount } from '../files/fileTree';
import { BADGE_TITLES } from './indexBadges';
import { CloseTabButton } from './CloseTabButton';
import styles from './Explorer.module.css';

export function fileIconName(path: string): string {
  if (isImageFile(path)) return 'image';
  const extension = extensionOf(path);
  if (extension === 'md' || extension === 'markdown') return 'file-text';
  if (extension === 'yaml' || extension === 'yml') return 'file-code';
  if (extension === 'json') return 'file-json';
  return 'file';
}

export function StatusBadge({ status }: { readonly status: IndexStatus }) {
  const title = BADGE_TITLES[status];
  if (status === 'error') {
    return (
      <span className={styles.badgeError} title={title} aria-label={title} data-index-status={status}>
        <Icon name="alert-triangle" size={12} tint />
      </span>
    );
  }
  return <span className={`${styles.badge} ${styles[`badge_${status}`] ?? ''}`} title={title} aria-label={title} data-index-status={status} />;
}

export interface RowHandlers {
  onActivate(row: ExplorerRow, event: ReactMouseEvent | null): void;
  onDoubleClick(row: ExplorerRow): void;
  onContextMenu(row: ExplorerRow, event: ReactMouseEvent): void;
  onPointerDown(row: ExplorerRow, event: ReactPointerEvent): void;
  onToggleOutline(path: string): void;
  onCloseTab(path: string): void;
  onToggleIndexing(root: string, enabled: boolean): void;
  onAddFolder(): void;
}

export interface RowLook {
  readonly selected: boolean;
  readonly dropState: 'valid' | 'invalid' | null;
  readonly reorderLine: 'before' | 'after' | null;
  /** Open-file rows. */
  readonly title?: string;
  readonly dirty?: boolean;
  readonly preview?: boolean;
  readonly readOnly?: boolean;
  readonly marker?: string | null;
  /** File rows: whether the badge shows. */
  readonly showBadge?: boolean;
  /** Root sections: the indexing switch (null when hidden). */
  readonly indexing?: { readonly enabled: boolean; readonly busy: boolean } | null;
}

function classes(row: ExplorerRow, look: RowLook): string {
  return [
    styles.row,
    row.kind === 'section' ? styles.section : '',
    look.selected ? styles.selected : '',
    look.preview === true ? styles.preview : '',
    look.readOnly === true ? styles.readOnly : '',
    look.dropState === 'valid' ? styles.validTarget : look.dropState === 'invalid' ? styles.invalidTarget : '',
    look.reorderLine === 'before' ? styles.lineBefore : look.reorderLine === 'after' ? styles.lineAfter : '',
  ]
    .filter(Boolean)
    .join(' ');
}

export function ExplorerRowView({ row, top, look, handlers }: { readonly row: ExplorerRow; readonly top: number; readonly look: RowLook; readonly handlers: RowHandlers }) {
  const style: CSSProperties = { top, height: 26, paddingLeft: rowIndent(row) };
  if (row.kind === 'empty-roots') {
    return (
      <div className={styles.emptyRoots} style={{ top, height: 150 }} data-testid="explorer-empty">
        <Icon name="folder" size={28} tint />
        <span>No folders in workspace</span>
        <button type="button" className={styles.addButton} onClick={handlers.onAddFolder}>
          Add Folder
        </button>
        <span>or drag a folder here</span>
      </div>
    );
  }
  if (row.kind === 'message') {
    return (
      <div className={`${styles.row} ${styles.message}`} style={style}>
        {row.text}
      </div>
    );
  }
  const common = {
    className: classes(row, look),
    style,
    tabIndex: 0,
    onClick: (event: ReactMouseEvent) => handlers.onActivate(row, event),
    onDoubleClick: () => handlers.onDoubleClick(row),
    onContextMenu: (event: ReactMouseEvent) => handlers.onContextMenu(row, event),
    onPointerDown: (event: ReactPointerEvent) => handlers.onPointerDown(row, event),
    onKeyDown: (event: React.KeyboardEvent) => {
      if (event.key === 'Enter') handlers.onActivate(row, null);
    },
  };
  let content: ReactNode;
  let attributes: Record<string, string | number | boolean | undefined> = {};
  switch (row.kind) {
    case 'section': {
      attributes = {
        role: 'button',
        'aria-expanded': row.unavailable ? undefined : row.open,
        'data-section': row.key,
        ...(row.root !== null ? { 'data-tree-target': row.root, 'data-drop-folder': row.root, 'data-reorder-list': 'roots', 'data-root': row.root } : {}),
      };
      content = (
        <>
          <span className={styles.chevron}>{!row.unavailable && <Icon name={row.open ? 'chevron-down' : 'chevron-right'} size={12} />}</span>
          <span className={styles.name} title={row.root ?? undefined}>
            {row.title}
            {row.unavailable && ' (unavailable)'}
          </span>
          {row.count !== null && <span className={styles.count}>{row.count}</span>}
          {look.indexing !== null && look.indexing !== undefined && row.root !== null && (
            <button
              type="button"
              className={styles.iconButton}
              aria-pressed={look.indexing.enabled}
              title={look.indexing.busy ? 'Updating…' : look.indexing.enabled ? 'Indexing enabled. Click to disable.' : 'Indexing disabled. Click to enable.'}
              onPointerDown={(event) => event.stopPropagation()}
              onClick={(event) => {
                event.stopPropagation();
                if (!look.indexing!.busy) handlers.onToggleIndexing(row.root!, look.indexing!.enabled);
              }}
            >
              <Icon name={look.indexing.enabled ? 'semantic-search' : 'circle'} size={12} tint />
            </button>
          )}
        </>
      );
      break;
    }
    case 'open-file':
      attributes = { role: 'button', 'data-reorder-list': 'open', 'data-path': row.path, 'aria-label': look.title };
      content = (
        <>
          <span className={styles.name} title={row.path}>
            {look.title}
          </span>
          {look.dirty === true && (
            <span className={styles.dirty} aria-label="Unsaved changes">
              •
            </span>
          )}
          {look.marker !== null && look.marker !== undefined && (
            <span className={styles.badge + ' ' + (styles['badge_not-indexed'] ?? '')} title={look.marker} aria-label={look.marker} />
          )}
          <CloseTabButton path={row.path} title={look.title ?? ''} onClose={handlers.onCloseTab} />
        </>
      );
      break;
    case 'recent':
      attributes = { role: 'button', 'data-path': row.path };
      content = (
        <>
          <Icon name={fileIconName(row.path)} size={14} tint />
          <span className={styles.name} title={row.path}>
            {row.name}
          </span>
          {row.modifiedAt !== null && <span className={styles.date}>{row.modifiedAt}</span>}
        </>
      );
      break;
    case 'folder': {
      const count = directFileCount(row.node);
      attributes = {
        role: 'treeitem',
        'aria-level': row.depth + 1,
        'aria-expanded': row.expanded,
        'aria-label': row.node.name,
        'data-path': row.node.path,
        'data-tree-target': row.node.path,
        'data-drop-folder': row.node.path,
      };
      content = (
        <>
          <span className={styles.chevron}>
            <Icon name={row.expanded ? 'chevron-down' : 'chevron-right'} size={12} />
          </span>
          <Icon name={row.expanded ? 'folder-open' : 'folder'} size={14} tint />
          <span className={styles.name}>{row.node.name}</span>
          {count > 0 && <span className={styles.count}>{count}</span>}
        </>
      );
      break;
    }
    case 'file': {
      const path = row.node.path;
      const draft = isVirtualPath(path) || row.node.draftPath !== undefined;
      const markdown = !draft && (extensionOf(path) === 'md' || extensionOf(path) === 'markdown');
      const folder = row.node.draftPath !== undefined ? row.node.targetFolder : path.slice(0, path.lastIndexOf('/'));
      attributes = {
        role: 'treeitem',
        'aria-level': row.depth + 1,
        'aria-selected': look.selected,
        'aria-label': row.node.name,
        'data-path': path,
        ...(folder !== undefined ? { 'data-tree-target': folder, 'data-drop-folder': folder } : {}),
      };
      content = (
        <>
          {markdown ? (
            <button
              type="button"
              className={styles.chevronButton}
              aria-label={row.outlineOpen ? 'Hide sections' : 'Show sections'}
              title={row.outlineOpen ? 'Hide sections' : 'Show sections'}
              onPointerDown={(event) => event.stopPropagation()}
              onClick={(event) => {
                event.stopPropagation();
                handlers.onToggleOutline(path);
              }}
            >
              <Icon name={row.outlineOpen ? 'chevron-down' : 'chevron-right'} size={12} />
            </button>
          ) : (
            <span className={styles.spacer} />
          )}
          <Icon name={fileIconName(draft ? `x${row.node.name.includes('.') ? row.node.name.slice(row.node.name.lastIndexOf('.')) : '.md'}` : path)} size={14} tint />
          {draft && (
            <span className={styles.dirty} title="Unsaved" aria-label="Unsaved">
              •
            </span>
          )}
          <span className={styles.name}>{row.node.name}</span>
          {look.showBadge === true && row.node.indexStatus !== undefined && isDocumentPath(path) && <StatusBadge status={row.node.indexStatus} />}
        </>
      );
      break;
    }
    case 'outline':
      attributes = { role: 'treeitem', 'aria-level': row.depth + 1, 'aria-label': row.entry.title, 'data-section-of': row.filePath };
      content = (
        <>
          <Icon name="hash" size={12} tint />
          <span className={styles.name}>{row.entry.title}</span>
        </>
      );
      break;
  }
  return (
    <div {...common} {...attributes}>
      {content}
    </div>
  );
}
