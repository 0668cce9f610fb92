// The selection actions of one editor, for as long as it is mounted: it opens and closes the
// toolbar, runs recipes on the selection (with the selection's status while the run is busy and the
// variables dialog when the recipe asks for values), makes quick annotations, opens the AI rewrite
// instruction, the link dialog and the go-to-line dialog, and gives the right-click menu its sections.

import { openSearchPanel } from '@codemirror/search';
import type { EditorView } from '@codemirror/view';
import { useEffect, useMemo, useRef } from 'react';
import { toast } from 'sonner';
import { OPEN_LINK_DIALOG_EVENT } from '../editor/markdown/formattingKeymap';
import { useOstrelsUiStore, type OstrelItem, placementView, ExecutionVariablesDialog, postBlockerCard, useOstrelExecution } from '../ostrels/api';
import { askAboutSelection, annotateSelection, createSelectionWatch, type SelectionWatch, selectionRun } from '../selectionActions/api';
import { clearSelectionStatus, setSelectionStatus, updateSelectionStatus } from '../selectionLayer/api';
import { NAVIGATE_EVENT, stagedEditsStore } from '../stagedEdits/api';
import { ensureAiAvailable } from '../statusBar/api';
import { GoToLineDialog } from './GoToLineDialog';
import { LinkDialog } from './LinkDialog';
import { editorMenuSections, type EditorMenuSection } from './menuSections';
import { openSelectionRewrite } from './SelectionRewriteInput';
import { installToolbarController, type ToolbarController } from './toolbarController';
import { NO_SELECTION, openLinkDialog, selectionInfoOf, useSelectionToolbarStore } from './toolbarStore';

export interface SelectionToolbarHostProps {
  readonly view: EditorView;
  readonly documentId: string | null;
  readonly filePath: string;
  readonly markdown: boolean;
}

interface EditorSelectionActions {
  readonly menuSections: () => EditorMenuSection[];
  readonly setContextMenuOpen: (open: boolean) => void;
}

const hosts = new WeakMap<EditorView, EditorSelectionActions>();

/** The editor's sections of the right-click menu, after the clipboard section (none for an unknown view). */
export function editorMenuSectionsFor(view: EditorView): EditorMenuSection[] {
  return hosts.get(view)?.menuSections() ?? [];
}

/** The right-click menu tells the editor when it opens and closes: the toolbar stays away meanwhile. */
export function setEditorContextMenuOpen(view: EditorView, open: boolean): void {
  hosts.get(view)?.setContextMenuOpen(open);
}

export function SelectionToolbarHost({ view, documentId, filePath, markdown }: SelectionToolbarHostProps) {
  const linkDialog = useSelectionToolbarStore((state) => (state.linkDialog?.view === view ? state.linkDialog : null));
  const goToLine = useSelectionToolbarStore((state) => (state.goToLine?.view === view ? state.goToLine : null));
  const execution = useOstrelExecution({
    documentId,
    filePath,
    onError: (error) => console.warn('[SelectionToolbar] Ostrel run failed:', error),
    onActionRequired: (error, retry) => postBlockerCard(documentId)(error, retry),
  });
  const busy = execution.isExecuting || execution.pendingExecution !== null;
  const busyRef = useRef(busy);
  busyRef.current = busy;
  const latest = useRef({ documentId, filePath, startExecution: execution.startExecution });
  latest.current = { documentId, filePath, startExecution: execution.startExecution };

  const watch = useMemo<SelectionWatch>(
    () =>
      createSelectionWatch({
        isBusy: () => busyRef.current,
        setStatus: (status) => {
          if (status === null) clearSelectionStatus(view);
          else updateSelectionStatus(view, status);
        },
      }),
    [view],
  );
  useEffect(() => () => watch.dispose(), [watch]);
  useEffect(() => {
    if (busy) watch.busy();
    else watch.ended(execution.status === 'error');
    // Only the change of the busy state is an event for the watch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [busy, watch]);

  useEffect(() => {
    const runOstrel = (recipe: OstrelItem) => {
      const { from, to } = view.state.selection.main;
      const run = selectionRun(view.state.doc.toString(), view.state.sliceDoc(from, to), filePath, latest.current.documentId);
      if (run.selectionText !== null) {
        setSelectionStatus(view, from, to, 'loading');
        watch.start();
      }
      void latest.current.startExecution(recipe, run.context, { selectionText: run.selectionText, filePath });
    };
    const annotate = (color: string) => {
      const { from, to } = view.state.selection.main;
      const selection = from === to ? null : { text: view.state.sliceDoc(from, to), from, to };
      useSelectionToolbarStore.setState({ annotating: true });
      void annotateSelection({ documentId: latest.current.documentId, filePath, selection, docText: () => view.state.doc.toString(), color }).then((error) => {
        useSelectionToolbarStore.setState({ annotating: false });
        if (error !== null) toast.error(error);
      });
    };
    const aiRewrite = () => {
      const { from, to } = view.state.selection.main;
      const id = latest.current.documentId;
      if (from === to || id === null) return;
      const pending = stagedEditsStore.getState().getOverlappingPendingEdit(id, from, to);
      if (pending !== undefined) {
        view.dom.dispatchEvent(new CustomEvent(NAVIGATE_EVENT, { bubbles: true, detail: { editId: pending.id } }));
        return;
      }
      const start = view.coordsAtPos(from);
      if (!ensureAiAvailable({ point: { x: start?.left ?? 0, y: start?.bottom ?? 0 } })) return;
      openSelectionRewrite(view, id, from, to);
    };
    const openLink = () => {
      const { from, to } = view.state.selection.main;
      if (from !== to) openLinkDialog(view, view.state.sliceDoc(from, to), from, to);
    };

    let controller: ToolbarController | null = null;
    const actions = { runOstrel, annotate, aiRewrite, openLinkDialog: openLink, dismiss: () => controller?.dismiss() };
    useSelectionToolbarStore.setState({ view, documentId: latest.current.documentId, actions, selection: selectionInfoOf(view) });
    controller = installToolbarController(view, markdown, (selection) => {
      if (useSelectionToolbarStore.getState().view === view) useSelectionToolbarStore.setState({ selection });
    });

    const onLinkEvent = (event: Event) => {
      const detail = (event as CustomEvent<{ text?: unknown; from?: unknown; to?: unknown }>).detail;
      if (typeof detail?.text === 'string' && typeof detail.from === 'number' && typeof detail.to === 'number') openLinkDialog(view, detail.text, detail.from, detail.to);
    };
    view.dom.addEventListener(OPEN_LINK_DIALOG_EVENT, onLinkEvent);

    const menuSections = () => {
      const { from, to } = view.state.selection.main;
      const catalogue = useOstrelsUiStore.getState();
      const id = latest.current.documentId;
      // Each item acts on the selection as it is when chosen, and not on a blank one.
      const onSelection = (action: (text: string) => void) => () => {
        const main = view.state.selection.main;
        const text = view.state.sliceDoc(main.from, main.to);
        if (text.trim() !== '') action(text);
      };
      return editorMenuSections(
        {
          markdown,
          text: view.state.sliceDoc(from, to),
          from,
          to,
          toolbarOstrels: placementView(catalogue, 'selection_toolbar').items,
          allOstrels: [...catalogue.ostrels.values()],
          runningOstrelId: id === null ? null : (catalogue.executingOstrels[id] ?? null),
        },
        {
          askAboutThis: onSelection((text) => askAboutSelection(text)),
          aiRewrite: onSelection(() => aiRewrite()),
          runOstrel: (recipe) => onSelection(() => runOstrel(recipe))(),
          findInDocument: () => openSearchPanel(view),
        },
      );
    };
    hosts.set(view, { menuSections, setContextMenuOpen: (open) => controller?.setContextMenuOpen(open) });

    return () => {
      hosts.delete(view);
      view.dom.removeEventListener(OPEN_LINK_DIALOG_EVENT, onLinkEvent);
      controller?.dispose();
      if (useSelectionToolbarStore.getState().view === view) useSelectionToolbarStore.setState({ view: null, actions: null, selection: NO_SELECTION, annotating: false });
    };
  }, [view, filePath, markdown, watch]);

  useEffect(() => {
    if (useSelectionToolbarStore.getState().view === view) useSelectionToolbarStore.setState({ documentId });
  }, [view, documentId]);

  return (
    <>
      <ExecutionVariablesDialog execution={execution} />
      {linkDialog !== null && <LinkDialog request={linkDialog} onClose={() => useSelectionToolbarStore.setState({ linkDialog: null })} />}
      {goToLine !== null && <GoToLineDialog request={goToLine} onClose={() => useSelectionToolbarStore.setState({ goToLine: null })} />}
    </>
  );
}
