// The quick actions above the chat input: the recipes placed in "quick_actions", the first
// `max_visible` as buttons and the rest under "More actions". While any recipe runs on the
// document everything is disabled. A dragged source (a selection, a document or a section) can be
// dropped on a button to run that recipe on it; a right-click offers running, editing the recipe
// and editing the bar itself.

import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { toast } from 'sonner';
import { Icon } from '../../components/Icon';
import { Menu } from '../../components/Menu';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { readSource, SOURCE_DROP_EVENT, useSourceDragStore, type SourceDropDetail } from '../../chat/api';
import { errorText } from '../../ipc/answer';
import { openSettings } from '../../stores/openSettings';
import { requestEditOstrel, requestEditPlacements } from '../../stores/ostrelEditRequests';
import { resolveOstrelIcon, useOstrelsUi, useOstrelsUiStore, type OstrelItem } from '../catalogue';
import { buildExecutionContext, editorSelection, postBlockerCard, useOstrelExecution, type ExecutionContext } from '../run';
import { ExecutionVariablesDialog } from '../preRun';
import { prepareDocument } from './prepareDocument';
import styles from './QuickActions.module.css';

export const SOURCE_READ_FAILED = 'Could not read that source';
export const DUPLICATE_FAILED = 'Could not duplicate Ostrel';

const isBroken = (recipe: OstrelItem) => (recipe.broken_reasons ?? []).length > 0;
const buttonTitle = (recipe: OstrelItem) => (isBroken(recipe) ? `Broken: ${(recipe.broken_reasons ?? []).join('; ')}` : (recipe.description ?? ''));
const buttonLabel = (recipe: OstrelItem) => `Run ${recipe.name}${isBroken(recipe) ? ' (broken)' : ''}`;

export function QuickActionsBar({ documentId }: { readonly documentId: string }) {
  const view = useOstrelsUi('quick_actions');
  const running = useOstrelsUiStore((state) => state.executingOstrels[documentId] ?? null);
  const pendingRetry = useOstrelsUiStore((state) => state.pendingRetry);
  const dragging = useSourceDragStore((state) => state.payload !== null);
  const filePath = useCurrentDocumentStore((state) => state.filePath);
  const [overflowOpen, setOverflowOpen] = useState(false);
  const [menu, setMenu] = useState<{ recipe: OstrelItem; x: number; y: number } | null>(null);
  const moreButton = useRef<HTMLButtonElement>(null);
  const execution = useOstrelExecution({
    documentId,
    filePath,
    onError: (error) => console.error('[QuickActionsBar] Ostrel execution failed:', error),
    onActionRequired: (error, retry) => postBlockerCard(documentId)(error, retry),
  });
  const { startExecution } = execution;

  const start = async (recipe: OstrelItem, context: ExecutionContext, selectionText: string | null) => {
    if (!(await prepareDocument(filePath, documentId))) return;
    await startExecution(recipe, context, { selectionText, filePath });
  };

  const runRecipe = (recipe: OstrelItem) => {
    setOverflowOpen(false);
    setMenu(null);
    const context = buildExecutionContext({ documentId })();
    if (context === null) return;
    const selected = editorSelection(documentId)?.trim() ?? '';
    void start(recipe, context, selected === '' ? null : selected);
  };

  // A blocker card's retry leaves its run here; it is taken once and started with its context.
  useEffect(() => {
    if (pendingRetry === null) return;
    useOstrelsUiStore.getState().setPendingRetry(null);
    const recipe = useOstrelsUiStore.getState().getOstrel(pendingRetry.ostrelId);
    if (recipe === undefined) {
      console.warn('[QuickActionsBar] Pending retry: Ostrel not found:', pendingRetry.ostrelId);
      return;
    }
    void startExecution(recipe, pendingRetry.context as ExecutionContext, { filePath });
  }, [pendingRetry, startExecution, filePath]);

  // Sources dropped on a button: the source drag sends its event to the drop target under the pointer.
  const bar = useRef<HTMLDivElement>(null);
  const latest = useRef({ start, running, items: view.items });
  latest.current = { start, running, items: view.items };
  useEffect(() => {
    const element = bar.current;
    if (element === null) return undefined;
    const onDrop = (event: Event) => {
      const target = (event.target as HTMLElement).closest<HTMLElement>('[data-ostrel-id]');
      const recipe = latest.current.items.find((item) => item.id === target?.dataset.ostrelId);
      if (recipe === undefined || isBroken(recipe) || latest.current.running !== null) return;
      const payload = (event as CustomEvent<SourceDropDetail>).detail?.payload;
      if (payload === undefined) return;
      void (async () => {
        let source: Awaited<ReturnType<typeof readSource>>;
        try {
          source = await readSource(payload.source);
        } catch (error) {
          console.error('[QuickActionsBar] source read failed:', error);
          toast.error(SOURCE_READ_FAILED, { description: errorText(error) });
          return;
        }
        await latest.current.start(recipe, source.context as ExecutionContext, source.selectionText);
      })();
    };
    element.addEventListener(SOURCE_DROP_EVENT, onDrop);
    return () => element.removeEventListener(SOURCE_DROP_EVENT, onDrop);
  }, [view.isEnabled]);

  if (!view.isEnabled) return null;
  const anyRunning = running !== null;
  const visible = view.maxVisible === null ? view.items : view.items.slice(0, view.maxVisible);
  const overflow = view.items.slice(visible.length);

  const duplicateAndEdit = async (recipe: OstrelItem) => {
    setMenu(null);
    try {
      const copy = await useOstrelsUiStore.getState().duplicateOstrel(recipe.id);
      openSettings('ostrels');
      requestEditOstrel(copy.id);
    } catch (error) {
      toast.error(DUPLICATE_FAILED, { description: errorText(error) });
    }
  };
  const editRecipe = (recipe: OstrelItem) => {
    setMenu(null);
    openSettings('ostrels');
    requestEditOstrel(recipe.id);
  };
  const editBar = () => {
    setMenu(null);
    openSettings('ostrels');
    requestEditPlacements();
  };
  const onContextMenu = (event: MouseEvent, recipe: OstrelItem) => {
    event.preventDefault();
    setMenu({ recipe, x: event.clientX, y: event.clientY });
  };

  const button = (recipe: OstrelItem) => {
    const busy = running === recipe.id;
    const droppable = dragging && !anyRunning && !isBroken(recipe);
    return (
      <button
        key={recipe.id}
        type="button"
        className={[styles.action, droppable ? styles.armed : ''].join(' ')}
        title={buttonTitle(recipe)}
        aria-label={buttonLabel(recipe)}
        aria-busy={busy || undefined}
        disabled={anyRunning}
        data-ostrel-id={recipe.id}
        {...(droppable ? { 'data-drop-target': 'ostrel' } : {})}
        onClick={() => runRecipe(recipe)}
        onContextMenu={(event) => onContextMenu(event, recipe)}
      >
        {busy ? <span className={styles.spinner} /> : <Icon name={resolveOstrelIcon(recipe.ui?.icon ?? recipe.id)} size={14} tint />}
        <span>{recipe.name}</span>
        {isBroken(recipe) && <span className={styles.broken}>!</span>}
      </button>
    );
  };

  let body;
  if (view.isLoading && view.items.length === 0) body = <span className={styles.muted}>Loading...</span>;
  else if (view.items.length === 0) body = <span className={styles.muted}>No quick actions configured</span>;
  else
    body = (
      <div role="toolbar" aria-label="Quick actions" className={styles.toolbar}>
        {visible.map(button)}
        {overflow.length > 0 && (
          <button ref={moreButton} type="button" className={styles.action} title="More actions" aria-label="More actions" aria-haspopup="menu" onClick={() => setOverflowOpen((open) => !open)}>
            <Icon name="more-horizontal" size={14} tint />
          </button>
        )}
      </div>
    );

  return (
    <div ref={bar} className={styles.bar} data-testid="quick-actions">
      <div className={styles.header}>
        <span>Quick Actions</span>
        {view.hasInvalidItems && (
          <span className={styles.missing} title={`Missing: ${view.invalidIds.join(', ')}`}>
            <Icon name="x" size={12} tint />
          </span>
        )}
      </div>
      {body}
      {overflowOpen && (
        <Menu anchor={moreButton.current} onClose={() => setOverflowOpen(false)} aria-label="More actions">
          {overflow.map((recipe) => (
            <Menu.Item key={recipe.id} icon={resolveOstrelIcon(recipe.ui?.icon ?? recipe.id)} disabled={anyRunning} loading={running === recipe.id} title={buttonTitle(recipe)} onClick={() => runRecipe(recipe)}>
              {recipe.name}
              {isBroken(recipe) ? ' !' : ''}
            </Menu.Item>
          ))}
        </Menu>
      )}
      {menu !== null && (
        <Menu position={{ x: menu.x, y: menu.y }} onClose={() => setMenu(null)} aria-label={`${menu.recipe.name} actions`}>
          <Menu.Item disabled={anyRunning || isBroken(menu.recipe)} onClick={() => runRecipe(menu.recipe)}>
            Run
          </Menu.Item>
          {menu.recipe.meta?.builtin === true ? (
            <Menu.Item onClick={() => void duplicateAndEdit(menu.recipe)}>Duplicate &amp; Edit</Menu.Item>
          ) : (
            <Menu.Item onClick={() => editRecipe(menu.recipe)}>Edit Ostrel</Menu.Item>
          )}
          <Menu.Separator />
          <Menu.Item onClick={editBar}>Edit Quick Actions</Menu.Item>
        </Menu>
      )}
      <ExecutionVariablesDialog execution={execution} />
    </div>
  );
}
