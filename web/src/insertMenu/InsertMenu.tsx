// The insert menu drawn in its editor popup: the root list filtered by the query (or the table
// operations on a table line), and one step per item with its own keys and focus.

import type { EditorView } from '@codemirror/view';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { Icon } from '../components/Icon';
import { documentIdOf } from '../editor/documentIdFacet';
import { hostPathFacet } from '../editor/hostPathFacet';
import { type OstrelItem, RunOstrelStep, anchorBefore, postBlockerCard, useOstrelExecution } from '../ostrels/api';
import type { ReadSource } from '../chat/api';
import { retryInlineInsert, startInlineInsert, WRITE_FAILED_TEXT, useInlineInsertStore } from '../selectionActions/api';
import { ACTION_ICONS, runBlockerAction, useAvailability } from '../statusBar/api';
import { TABLE_OPERATIONS } from '../tables/api';
import { chartTemplates, insertChart, insertCode, insertImage, insertTable, insertTableOfContents, removeQuery, replacedRange, runTableOperation } from './insertActions';
import { closeInsertMenu, forgetInsertMenu, placeInsertMenuAt, setInsertStep, useInsertMenuStore, type InsertStep, type OpenInsertMenu } from './insertMenuStore';
import { filterItems, languageSuggestions, moveActive, NO_MATCH_TEXT, TOC_DEPTHS, type InsertItem } from './menuItems';
import { INSERT_MENU_NAV_EVENT } from './slashTrigger';
import styles from './InsertMenu.module.css';

const TITLES: Record<Exclude<InsertStep, 'root'>, string> = {
  table: 'Table',
  chart: 'Chart',
  toc: 'Table of contents',
  code: 'Code',
  image: 'Image',
  'inline-ai': 'Ask AI',
  ostrel: 'Run Ostrel',
};

interface RootEntry {
  readonly key: string;
  readonly label: string;
  readonly icon: string;
  readonly danger?: boolean;
  readonly choose: () => void;
}

function useNavKeys(view: EditorView, handle: (key: string) => boolean): void {
  const latest = useRef(handle);
  latest.current = handle;
  useEffect(() => {
    const onNav = (event: Event) => void latest.current(String((event as CustomEvent).detail));
    view.dom.addEventListener(INSERT_MENU_NAV_EVENT, onNav);
    return () => view.dom.removeEventListener(INSERT_MENU_NAV_EVENT, onNav);
  }, [view]);
}

function Header({ view, step }: { readonly view: EditorView; readonly step: Exclude<InsertStep, 'root'> }) {
  return (
    <div className={styles.header}>
      <button type="button" className={styles.back} aria-label="Back" onClick={() => setInsertStep(view, 'root')}>
        ‹
      </button>
      <span className={styles.title}>{TITLES[step]}</span>
    </div>
  );
}

function Blocker({ onDismiss }: { readonly onDismiss: () => void }) {
  const { blocker } = useAvailability();
  if (blocker === null) return null;
  return (
    <div data-testid="blocker-popover" data-reason={blocker.reason} className={styles.step}>
      <strong>{blocker.title}</strong>
      <p className={styles.muted}>{blocker.description}</p>
      {blocker.actions.map((action) => (
        <button key={action.id} type="button" className={styles.button} onClick={() => runBlockerAction(action)}>
          <Icon name={ACTION_ICONS[action.type]} size={14} tint /> {action.label}
        </button>
      ))}
      <button type="button" className={styles.button} onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}

export function InsertMenu({ open }: { readonly open: OpenInsertMenu }) {
  const { view, request, query, step } = open;
  const menuRef = useRef<HTMLDivElement | null>(null);
  const [active, setActive] = useState(0);
  const [rows, setRows] = useState(3);
  const [cols, setCols] = useState(3);
  const [depth, setDepth] = useState(3);
  const [language, setLanguage] = useState('');
  const [url, setUrl] = useState('');
  const [alt, setAlt] = useState('');
  const [instruction, setInstruction] = useState('');
  const [blocked, setBlocked] = useState(false);
  const { status } = useAvailability();
  const documentId = documentIdOf(view.state);
  const inline = useInlineInsertStore((state) => (documentId === null ? undefined : state.inserts[documentId]));
  const wasLoading = useRef(false);
  const filePath = view.state.facet(hostPathFacet);
  const execution = useOstrelExecution({ documentId, filePath, onError: (error) => console.warn('[insertMenu] Ostrel run failed:', error), onActionRequired: (error, retry) => postBlockerCard(documentId)(error, retry) });

  const range = () => replacedRange(view, useInsertMenuStore.getState().open?.request ?? request, useInsertMenuStore.getState().open?.query ?? query);
  const close = (focus = true) => closeInsertMenu(view, focus);

  const rootEntries = useMemo<RootEntry[]>(() => {
    if (request.tableContext) {
      const entries: RootEntry[] = TABLE_OPERATIONS.map((entry) => ({ key: entry.key, label: entry.label, icon: entry.icon, danger: entry.danger, choose: () => (runTableOperation(view, entry.op), close(false)) }));
      if (request.resetColumnWidths !== undefined) entries.push({ key: 'reset-widths', label: 'Reset column widths', icon: 'table', choose: () => (request.resetColumnWidths?.(), close()) });
      return entries;
    }
    return filterItems(query).map((item: InsertItem) => ({ key: item.id, label: item.label, icon: item.icon, choose: () => setInsertStep(view, item.id) }));
    // The entries depend on the request and the query only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request, query, view]);
  const current = moveActive(active, 0, rootEntries.length);

  // An Ask AI that finished closes the menu.
  useEffect(() => {
    if (inline?.status === 'loading') wasLoading.current = true;
    else if (wasLoading.current && inline === undefined) {
      wasLoading.current = false;
      close();
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [inline]);

  useEffect(() => {
    if (step === 'inline-ai' && status !== 'ready') setBlocked(true);
    else if (status === 'ready') setBlocked(false);
  }, [step, status]);

  // The focus follows the step.
  useEffect(() => {
    const menu = menuRef.current;
    if (menu === null) return;
    const field = (name: string) => menu.querySelector<HTMLElement>(`[data-field="${name}"]`);
    if (step === 'image') field('url')?.focus();
    else if (step === 'code') field('language')?.focus();
    else if (step === 'inline-ai') field('instruction')?.focus();
    else if (step === 'table' || step === 'chart' || step === 'toc') menu.focus();
    else if (step === 'root' && (request.source === 'plus' || open.cameBack)) menu.focus();
  }, [step, request.source, open.cameBack, blocked]);

  // The popup went away: the request is cleared without taking the focus.
  useEffect(() => () => forgetInsertMenu(view), [view]);

  const insertChosenTable = () => (insertTable(view, range(), rows, cols), close(false));
  const insertChartAt = (index: number) => {
    const template = chartTemplates[index];
    if (template !== undefined) (insertChart(view, range(), template), close(false));
  };
  const insertToc = (chosen: number) => {
    const at = range();
    insertTableOfContents(view, at, chosen);
    close();
  };
  const insertCodeWith = (chosen: string) => {
    insertCode(view, range(), chosen);
    close(false);
  };
  const insertImageNow = () => {
    if (url.trim() === '') return;
    insertImage(view, range(), url, alt);
    close(false);
  };
  const write = () => {
    if (instruction.trim() === '' || documentId === null) return;
    const at = range();
    const slash = at.from < at.to ? at.from : null;
    startInlineInsert(view, documentId, instruction, at.to, slash);
    placeInsertMenuAt(view, at.from);
  };
  const runOstrel = (recipe: OstrelItem, source: ReadSource) => {
    const pos = removeQuery(view, range());
    const destination = { kind: 'insert-caret' as const, pos, anchorBefore: anchorBefore(view.state.doc.toString(), pos) };
    close();
    void execution.startExecution(recipe, source.context, { selectionText: source.selectionText, filePath, destination });
  };

  const handleKey = (key: string): boolean => {
    if (key === 'Escape') {
      if (blocked) {
        setBlocked(false);
        close();
      } else if (step === 'root') close();
      else if (step !== 'ostrel') setInsertStep(view, 'root');
      else return false;
      return true;
    }
    if (step === 'root') {
      if (key === 'ArrowDown' || key === 'ArrowUp') setActive(moveActive(current, key === 'ArrowDown' ? 1 : -1, rootEntries.length));
      else if (key === 'Enter') rootEntries[current]?.choose();
      else return false;
      return true;
    }
    if (step === 'chart') {
      if (key === 'ArrowDown' || key === 'ArrowUp') setActive(moveActive(current, key === 'ArrowDown' ? 1 : -1, chartTemplates.length));
      else if (key === 'Enter') insertChartAt(moveActive(active, 0, chartTemplates.length));
      else return false;
      return true;
    }
    if (step === 'toc') {
      if (key === 'ArrowDown') setDepth(Math.min(3, depth + 1));
      else if (key === 'ArrowUp') setDepth(Math.max(1, depth - 1));
      else if (key === 'Enter') insertToc(depth);
      else return false;
      return true;
    }
    if (step === 'table') {
      if (key === 'ArrowDown') setRows(Math.min(8, rows + 1));
      else if (key === 'ArrowUp') setRows(Math.max(1, rows - 1));
      else if (key === 'ArrowRight') setCols(Math.min(8, cols + 1));
      else if (key === 'ArrowLeft') setCols(Math.max(1, cols - 1));
      else if (key === 'Enter') insertChosenTable();
      else return false;
      return true;
    }
    return false;
  };
  useNavKeys(view, handleKey);

  // Escape anywhere in the page goes to the menu first; a press outside it closes it.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      if (menuRef.current?.contains(event.target as Node) === true && step === 'ostrel') return;
      if (handleKey('Escape')) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    const onDown = (event: MouseEvent) => {
      if (menuRef.current !== null && !menuRef.current.contains(event.target as Node)) close(false);
    };
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('mousedown', onDown, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('mousedown', onDown, true);
    };
  });

  const onMenuKey = (event: ReactKeyboardEvent) => {
    if (event.key === 'Escape') return;
    if ((step === 'root' || step === 'table' || step === 'chart' || step === 'toc') && event.target === menuRef.current && handleKey(event.key)) event.preventDefault();
  };

  let body;
  if (blocked) body = <Blocker onDismiss={() => (setBlocked(false), close())} />;
  else if (step === 'root') {
    body =
      rootEntries.length === 0 ? (
        <p className={styles.muted}>{NO_MATCH_TEXT}</p>
      ) : (
        rootEntries.map((entry, index) => (
          <button key={entry.key} type="button" role="menuitem" className={styles.item} data-active={index === current || undefined} data-danger={entry.danger || undefined} onMouseEnter={() => setActive(index)} onClick={entry.choose}>
            <Icon name={entry.icon} size={14} tint /> {entry.label}
          </button>
        ))
      );
  } else if (step === 'table') {
    body = (
      <>
        <div className={styles.grid} role="grid" aria-label="Table size">
          {Array.from({ length: 8 }, (_, r) => (
            <div key={r} role="row" className={styles.gridRow}>
              {Array.from({ length: 8 }, (_, c) => (
                <button key={c} type="button" role="gridcell" aria-label={`${r + 1} by ${c + 1}`} className={styles.gridCell} data-on={(r < rows && c < cols) || undefined} onMouseEnter={() => (setRows(r + 1), setCols(c + 1))} onClick={() => (insertTable(view, range(), r + 1, c + 1), close(false))} />
              ))}
            </div>
          ))}
        </div>
        <div className={styles.muted}>{`${rows} × ${cols}`}</div>
      </>
    );
  } else if (step === 'chart') {
    body = (
      <div role="listbox" aria-label="Chart types">
        {chartTemplates.map((template, index) => (
          <button key={template.label} type="button" role="option" aria-selected={index === moveActive(active, 0, chartTemplates.length)} className={styles.item} onMouseEnter={() => setActive(index)} onClick={() => insertChartAt(index)}>
            {template.label}
          </button>
        ))}
      </div>
    );
  } else if (step === 'toc') {
    body = (
      <div role="radiogroup" aria-label="Depth">
        {TOC_DEPTHS.map((option) => (
          <button key={option.depth} type="button" role="radio" aria-checked={depth === option.depth} className={styles.item} onClick={() => insertToc(option.depth)}>
            {option.label}
          </button>
        ))}
      </div>
    );
  } else if (step === 'code') {
    const suggestions = languageSuggestions(language);
    body = (
      <>
        <input data-field="language" className={styles.field} placeholder="Language (optional)" aria-label="Code language" value={language} onChange={(event) => setLanguage(event.target.value)} onKeyDown={(event) => event.key === 'Enter' && (event.preventDefault(), insertCodeWith(language))} />
        <div role="listbox" aria-label="Languages">
          {suggestions.map((name) => (
            <button key={name} type="button" role="option" aria-selected={name === language.trim().toLowerCase()} className={styles.item} onClick={() => insertCodeWith(name)}>
              {name}
            </button>
          ))}
        </div>
        <button type="button" className={styles.button} onClick={() => insertCodeWith(language)}>
          Insert
        </button>
      </>
    );
  } else if (step === 'image') {
    const enter = (event: ReactKeyboardEvent) => event.key === 'Enter' && (event.preventDefault(), insertImageNow());
    body = (
      <>
        <input data-field="url" className={styles.field} placeholder="Image URL" aria-label="Image URL" value={url} onChange={(event) => setUrl(event.target.value)} onKeyDown={enter} />
        <input className={styles.field} placeholder="Alt text (optional)" aria-label="Alt text (optional)" value={alt} onChange={(event) => setAlt(event.target.value)} onKeyDown={enter} />
        <button type="button" className={styles.button} disabled={url.trim() === ''} onClick={insertImageNow}>
          Insert
        </button>
      </>
    );
  } else if (step === 'inline-ai') {
    body =
      inline?.status === 'loading' ? (
        <p className={styles.muted} role="status">
          Writing…
        </p>
      ) : (
        <>
          <textarea data-field="instruction" rows={2} className={styles.field} placeholder="Describe what to write here…" aria-label="Describe what to write here…" value={instruction} onChange={(event) => setInstruction(event.target.value)} onKeyDown={(event) => event.key === 'Enter' && !event.shiftKey && (event.preventDefault(), write())} />
          {inline?.status === 'error' && (
            <div role="alert" className={styles.error}>
              {inline.errorMessage ?? WRITE_FAILED_TEXT}
              <button type="button" className={styles.button} onClick={() => retryInlineInsert(inline.id)}>
                Retry
              </button>
            </div>
          )}
          <button type="button" className={styles.button} disabled={instruction.trim() === ''} onClick={write}>
            Write
          </button>
        </>
      );
  } else {
    const { from, to } = view.state.selection.main;
    const selected = view.state.sliceDoc(from, to).trim();
    body = <RunOstrelStep selectionText={selected === '' ? null : selected} onRun={runOstrel} onClose={() => setInsertStep(view, 'root')} />;
  }

  return (
    <div ref={menuRef} className={styles.menu} role="dialog" aria-label="Insert" tabIndex={-1} data-testid="insert-menu" onKeyDown={onMenuKey}>
      {step !== 'root' && !blocked && <Header view={view} step={step} />}
      <div className={styles.step}>{body}</div>
    </div>
  );
}

/** The menu of the open request, drawn in the popup. */
export function InsertMenuPopup() {
  const open = useInsertMenuStore((state) => state.open);
  if (open === null) return null;
  return <InsertMenu open={open} />;
}
