// The Explorer's context menus: of a root header, a tree folder, a tree file or outline section, and
// an Open Files row; the file actions also fill the top bar's title menu. An action's failure is
// logged; the operations show their own messages.

import type { ReactNode } from 'react';
import { Menu } from '../components/Menu';
import { extensionOf, isConvertibleFile, isDocumentPath, isPlaybookPath, isPreviewableFile, isVirtualPath } from '../files/fileKinds';
import { parentFolder } from '../files/roots';
import { TemplateMenuItems, useTemplateLibraryStore } from '../templateLibrary/api';
import { convertFile, reconvertFile } from '../conversion/api';
import { REVEAL_ACTION_LABEL } from '../files/platform';
import { getFileLabel } from '../files/pathHelpers';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { openAsPreview, newDocument, immediateSessionId } from '../documents/api';
import { useDocumentsStore } from '../stores/documentsStore';
import { copyPath, deleteItem, newFolder, removeRoot, renameItem, revealItem } from './fileOperations';
import { closeAbove, closeAll, closeBelow, closeOthers } from './tabRowActions';
import { useExplorerScan } from '../stores/explorerScan';
import { playbookCheckOstrel, resolveOstrelIcon, useOstrelsUi, useOstrelsUiStore, type OstrelItem, fileRunContext, reportStartFailure, startOstrel, type FileSection } from '../ostrels/api';
import { requestCheckOfFile } from '../playbookCheck/api';

export type MenuTarget =
  | { readonly kind: 'root'; readonly root: string }
  | { readonly kind: 'folder'; readonly path: string; readonly name: string }
  | { readonly kind: 'file'; readonly path: string; readonly name: string }
  | { readonly kind: 'section'; readonly path: string; readonly section?: string }
  | { readonly kind: 'open-file'; readonly path: string };

export interface MenuRequest {
  readonly target: MenuTarget;
  readonly x: number;
  readonly y: number;
}

const run = (action: () => unknown) => () => {
  Promise.resolve()
    .then(action)
    .catch((error: unknown) => console.error('Context menu action failed:', error));
};

/** Runs a recipe on a file or one of its sections; a context that cannot be read is told. */
async function runOnFile(recipe: OstrelItem, path: string, section?: FileSection): Promise<void> {
  let prepared;
  try {
    prepared = await fileRunContext(path, section);
  } catch (error) {
    reportStartFailure(error);
    return;
  }
  await startOstrel(recipe, prepared.context, { documentId: prepared.documentId, filePath: path });
}

/** The recipes placed in the file menu, for a Markdown file that is not a playbook; a running one is disabled. */
function FileMenuOstrels({ path, section, close }: { readonly path: string; readonly section?: FileSection; readonly close: () => void }) {
  const { items, isEnabled } = useOstrelsUi('file_context_menu');
  const documentId = immediateSessionId(path);
  const running = useOstrelsUiStore((state) => (documentId === null ? undefined : state.executingOstrels[documentId]));
  if (!isEnabled || items.length === 0) return null;
  return (
    <>
      <Menu.Separator />
      {items.map((recipe) => (
        <Menu.Item
          key={recipe.id}
          icon={resolveOstrelIcon(recipe.ui?.icon ?? recipe.id)}
          title={recipe.description ?? recipe.name}
          disabled={running === recipe.id}
          loading={running === recipe.id}
          onClick={() => {
            close();
            run(() => runOnFile(recipe, path, section))();
          }}
        >
          {recipe.name}
        </Menu.Item>
      ))}
    </>
  );
}

const takesOstrels = (path: string) => !isVirtualPath(path) && isDocumentPath(path) && !isPlaybookPath(path);

/** Whether a tab path names a file on disk (not a draft, the settings or the manual). */
const isDiskFile = (path: string) => !path.includes('://');

/** The source file of a converted Markdown copy, as the Explorer's pairs know it. */
function sourceOfConverted(path: string): string | undefined {
  for (const [source, converted] of useExplorerScan.getState().sourcePairs) if (converted === path) return source;
  return undefined;
}

/** Where the file menu is shown can change what Rename does (the top bar keeps its own dialog flow). */
export interface FileMenuOptions {
  readonly withReveal: boolean;
  readonly rename?: (path: string) => unknown;
}

/** The actions on a file: open the converted copy, rename, reveal, delete (or discard a draft). */
export function fileActions(path: string, name: string, close: () => void, options: FileMenuOptions): ReactNode[] {
  const items: ReactNode[] = [];
  const item = (key: string, label: string, action: () => unknown, danger = false) => (
    <Menu.Item key={key} danger={danger} onClick={() => { close(); run(action)(); }}>
      {label}
    </Menu.Item>
  );
  const draft = isVirtualPath(path);
  if (!draft && isPreviewableFile(path)) {
    items.push(item('preview', 'Open Preview', () => openAsPreview(path)));
    const converted = useExplorerScan.getState().sourcePairs.get(path);
    if (converted !== undefined) items.push(item('converted', 'Open Converted Markdown', () => useDocumentsStore.getState().selectDocument(converted)));
    else if (isConvertibleFile(path)) items.push(item('convert', 'Convert to Markdown', () => convertFile(path)));
    items.push(<Menu.Separator key="sep-preview" />);
  }
  if (!draft && extensionOf(path) === 'csv') {
    items.push(item('generate', 'Generate Documents from This Table…', () => useTemplateLibraryStore.getState().openPicker(parentFolder(path), path)));
    items.push(<Menu.Separator key="sep-generate" />);
  }
  const rename = options.rename ?? renameItem;
  if (!draft) items.push(item('rename', 'Rename', () => rename(path)));
  if (!draft && options.withReveal) items.push(item('reveal', REVEAL_ACTION_LABEL, () => revealItem(path)));
  const source = draft ? undefined : sourceOfConverted(path);
  if (source !== undefined) items.push(item('reconvert', 'Re-convert from Source', () => reconvertFile(path, source)));
  if (takesOstrels(path) && playbookCheckOstrel() !== null) items.push(item('playbook-check', 'Playbook Check…', () => requestCheckOfFile(path)));
  if (takesOstrels(path)) items.push(<FileMenuOstrels key="ostrels" path={path} close={close} />);
  items.push(<Menu.Separator key="sep-delete" />);
  items.push(item('delete', draft ? 'Discard' : 'Delete', () => deleteItem({ path, name, type: 'file' }), true));
  return items;
}

/** The "New from Template" sub-menu for documents in `folder`. */
function newFromTemplate(folder: string, close: () => void): ReactNode {
  return (
    <Menu.Sub key="new-from-template" label="New from Template">
      <TemplateMenuItems folder={folder} limit={8} offerPlaybook close={close} />
    </Menu.Sub>
  );
}

export function ExplorerMenu({ request, onClose }: { readonly request: MenuRequest; readonly onClose: () => void }) {
  const { target } = request;
  const item = (key: string, label: string, action: () => unknown, options: { danger?: boolean; disabled?: boolean } = {}) => (
    <Menu.Item key={key} danger={options.danger} disabled={options.disabled} onClick={() => { onClose(); run(action)(); }}>
      {label}
    </Menu.Item>
  );
  let items: ReactNode[] = [];
  if (target.kind === 'root') {
    items = [
      item('new-doc', 'New Document', () => newDocument(target.root)),
      newFromTemplate(target.root, onClose),
      item('new-folder', 'New Folder', () => newFolder(target.root)),
      <Menu.Separator key="sep-1" />,
      item('reveal', REVEAL_ACTION_LABEL, () => revealItem(target.root)),
      <Menu.Separator key="sep-2" />,
      item('remove', 'Remove from Workspace', () => removeRoot(target.root), { danger: true }),
    ];
  } else if (target.kind === 'folder') {
    items = [
      item('new-doc', 'New Document', () => newDocument(target.path)),
      newFromTemplate(target.path, onClose),
      item('new-folder', 'New Folder', () => newFolder(target.path)),
      <Menu.Separator key="sep-1" />,
      item('reveal', REVEAL_ACTION_LABEL, () => revealItem(target.path)),
    ];
    if (target.name !== '.config') {
      items.push(<Menu.Separator key="sep-2" />, item('delete', 'Delete', () => deleteItem({ path: target.path, name: target.name, type: 'folder' }), { danger: true }));
    }
  } else if (target.kind === 'file') {
    items = fileActions(target.path, target.name, onClose, { withReveal: true });
  } else if (target.kind === 'section') {
    items = [item('open', 'Open', () => useDocumentsStore.getState().selectDocument(target.path))];
    if (takesOstrels(target.path) && playbookCheckOstrel() !== null) items.push(item('playbook-check', 'Playbook Check…', () => requestCheckOfFile(target.path)));
    if (target.section !== undefined && takesOstrels(target.path)) items.push(<FileMenuOstrels key="ostrels" path={target.path} section={{ number: target.section }} close={onClose} />);
  } else {
    const tabs = useOpenFilesStore.getState();
    const index = tabs.openFiles.indexOf(target.path);
    items = [];
    if (tabs.previewPath === target.path) items.push(item('keep', 'Keep Open', () => useOpenFilesStore.getState().promoteIfPreview(target.path)));
    items.push(
      item('others', 'Close Others', () => closeOthers(target.path), { disabled: tabs.openFiles.length <= 1 }),
      item('above', 'Close Above', () => closeAbove(target.path), { disabled: index <= 0 }),
      item('below', 'Close Below', () => closeBelow(target.path), { disabled: index === -1 || index >= tabs.openFiles.length - 1 }),
      item('all', 'Close All', () => closeAll()),
      item('copy', 'Copy Path', () => copyPath(target.path)),
    );
    if (isDiskFile(target.path)) items.push(<Menu.Separator key="sep-file" />, ...fileActions(target.path, getFileLabel(target.path), onClose, { withReveal: true }));
  }
  return (
    <Menu position={{ x: request.x, y: request.y }} onClose={onClose} portal aria-label="Explorer actions">
      {items}
    </Menu>
  );
}
