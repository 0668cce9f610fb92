// The insert menu's "Run Ostrel" step: choose a recipe whose result can be inserted, choose what it
// runs on (the selection, this document, or another document or section of the workspace), see
// how large that is, and run it. The insert menu hosts it and puts the result at its caret.

import { useEffect, useMemo, useState } from 'react';
import { ostrels as ostrelsApi, outline } from '../../ipc/api';
import { readSource, sourceKindName, type ReadSource, type DragSource } from '../../chat/api';
import { useExplorerScan } from '../../stores/explorerScan';
import { buildRootTree, type TreeNode } from '../../files/fileTree';
import { isDocumentPath } from '../../files/fileKinds';
import { useOstrels, useOstrelsUiStore, type OstrelItem } from '../catalogue';
import { currentMode } from '../models/modelRequest';
import { insertableRecipes } from '../cards/cardRules';
import { sizeText, sourceRefusal, type SplitEstimate } from './sourceSize';
import styles from '../cards/Cards.module.css';
import { nullable, readAnswer, shaped } from '../../ipc/answerReader';

export const NO_INSERTABLE = 'No Ostrels that produce insertable text';
export const NO_DOCUMENTS = 'No documents to choose from';
export const READ_FAILED = 'Could not read that source.';

export interface RunOstrelStepProps {
  readonly selectionText: string | null;
  readonly onRun: (recipe: OstrelItem, source: ReadSource) => void;
  readonly onClose: () => void;
}

type Reading = { readonly status: 'reading' } | { readonly status: 'failed' } | { readonly status: 'ready'; readonly read: ReadSource; readonly refusal: string | null };

const NO_INDEX = { index: { indexingEnabled: false, rootIndexing: false, rows: new Map() } };

function RecipeList({ recipes, onChoose }: { readonly recipes: readonly OstrelItem[]; readonly onChoose: (recipe: OstrelItem) => void }) {
  const [highlight, setHighlight] = useState(0);
  if (recipes.length === 0) return <p className={styles.muted}>{NO_INSERTABLE}</p>;
  return (
    <div
      role="listbox"
      aria-label="Ostrels"
      tabIndex={0}
      autoFocus
      onKeyDown={(event) => {
        if (event.key === 'ArrowDown') setHighlight((highlight + 1) % recipes.length);
        else if (event.key === 'ArrowUp') setHighlight((highlight - 1 + recipes.length) % recipes.length);
        else if (event.key === 'Enter') onChoose(recipes[highlight] as OstrelItem);
        else return;
        event.preventDefault();
      }}
    >
      {recipes.map((recipe, index) => (
        <div key={recipe.id} role="option" aria-selected={index === highlight} className={styles.menuItem} onClick={() => onChoose(recipe)} onMouseEnter={() => setHighlight(index)}>
          <div>{recipe.name}</div>
          {recipe.description !== undefined && <div className={styles.muted}>{recipe.description}</div>}
        </div>
      ))}
    </div>
  );
}

function DocumentRow({ node, depth, onChoose }: { readonly node: TreeNode; readonly depth: number; readonly onChoose: (source: DragSource) => void }) {
  const [sections, setSections] = useState<readonly { number: string; title: string }[] | null>(null);
  const [open, setOpen] = useState(false);
  const toggle = () => {
    setOpen(!open);
    if (sections !== null) return;
    outline.getDocumentOutline(node.path).then(
      (answer) => setSections(Array.isArray(answer) ? (answer as { anchor?: unknown; title?: unknown }[]).flatMap((item) => (typeof item.anchor === 'string' && typeof item.title === 'string' ? [{ number: item.anchor, title: item.title }] : [])) : []),
      () => setSections([]),
    );
  };
  return (
    <>
      <div className={styles.row} style={{ paddingLeft: depth * 12 }}>
        <button type="button" className={styles.linkButton} aria-label={open ? 'Hide sections' : 'Show sections'} onClick={toggle}>
          {open ? '▾' : '▸'}
        </button>
        <button type="button" className={styles.menuItem} onClick={() => onChoose({ kind: 'doc', ref: { path: node.path } })}>
          {node.name}
        </button>
      </div>
      {open &&
        (sections ?? []).map((section) => (
          <button key={section.number} type="button" className={styles.menuItem} style={{ paddingLeft: (depth + 2) * 12 }} onClick={() => onChoose({ kind: 'section', ref: { path: node.path, section: section.number } })}>
            {section.title}
          </button>
        ))}
    </>
  );
}

function TreeRows({ nodes, depth, onChoose }: { readonly nodes: readonly TreeNode[]; readonly depth: number; readonly onChoose: (source: DragSource) => void }) {
  // Folders first, then the loose documents; the tree's own order sorts each group by name.
  const folders = nodes.filter((node) => node.type === 'folder');
  const files = nodes.filter((node) => node.type === 'file' && isDocumentPath(node.path));
  return (
    <>
      {folders.map((folder) => (
        <div key={folder.path}>
          <div className={styles.muted} style={{ paddingLeft: depth * 12 }}>
            {folder.name}
          </div>
          <TreeRows nodes={folder.children} depth={depth + 1} onChoose={onChoose} />
        </div>
      ))}
      {files.map((file) => (
        <DocumentRow key={file.path} node={file} depth={depth} onChoose={onChoose} />
      ))}
    </>
  );
}

const hasDocuments = (nodes: readonly TreeNode[]): boolean => nodes.some((node) => (node.type === 'folder' ? hasDocuments(node.children) : isDocumentPath(node.path)));

function SourceStep({ start, onChoose }: { readonly start: DragSource; readonly onChoose: (source: DragSource) => void }) {
  const scans = useExplorerScan((state) => state.scans);
  const trees = useMemo(() => scans.map((scan) => ({ root: scan.root, nodes: buildRootTree(scan, NO_INDEX) })), [scans]);
  const any = trees.some((tree) => hasDocuments(tree.nodes));
  return (
    <div>
      <div className={styles.title}>Source</div>
      <button type="button" className={styles.menuItem} onClick={() => onChoose(start)}>
        {start.kind === 'selection' ? 'Selection' : 'This document'}
      </button>
      {any ? trees.map((tree) => <TreeRows key={tree.root} nodes={tree.nodes} depth={0} onChoose={onChoose} />) : <p className={styles.muted}>{NO_DOCUMENTS}</p>}
    </div>
  );
}

export function RunOstrelStep({ selectionText, onRun, onClose }: RunOstrelStepProps) {
  const { ostrels } = useOstrels();
  const quick = useOstrelsUiStore((state) => state.settings?.quick_actions.items);
  const recipes = useMemo(() => {
    const { quick: first, others } = insertableRecipes(ostrels, quick ?? []);
    return [...first, ...others];
  }, [ostrels, quick]);
  const start: DragSource = selectionText !== null && selectionText.trim() !== '' ? { kind: 'selection', text: selectionText } : { kind: 'current-doc' };
  const [recipe, setRecipe] = useState<OstrelItem | null>(null);
  const [choosingSource, setChoosingSource] = useState(false);
  const [source, setSource] = useState<DragSource>(start);
  const [reading, setReading] = useState<Reading>({ status: 'reading' });

  useEffect(() => {
    if (recipe === null) return undefined;
    let current = true;
    setReading({ status: 'reading' });
    readSource(source)
      .then(async (read) => {
        const estimate = readAnswer('estimate_ostrel_execution', await ostrelsApi
          .estimateExecution({ ostrelId: recipe.id, contentBytes: read.contentBytes, provider: currentMode(), stepsCount: 1, content: read.context.content })
          .catch(() => null), nullable(shaped<SplitEstimate>()));
        if (current) setReading({ status: 'ready', read, refusal: sourceRefusal(estimate) });
      })
      .catch((error: unknown) => {
        console.warn('[insertMenu] source could not be read:', error);
        if (current) setReading({ status: 'failed' });
      });
    return () => {
      current = false;
    };
  }, [recipe, source]);

  const canRun = recipe !== null && reading.status === 'ready' && reading.refusal === null;
  const run = () => {
    if (canRun && reading.status === 'ready') onRun(recipe, reading.read);
  };

  return (
    <div
      className={styles.card}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          if (choosingSource) setChoosingSource(false);
          else if (recipe !== null) setRecipe(null);
          else onClose();
        } else if (event.key === 'Enter' && recipe !== null && !choosingSource) {
          event.preventDefault();
          run();
        }
      }}
    >
      {recipe === null ? (
        <RecipeList recipes={recipes} onChoose={setRecipe} />
      ) : choosingSource ? (
        <SourceStep
          start={start}
          onChoose={(next) => {
            setSource(next);
            setChoosingSource(false);
          }}
        />
      ) : (
        <div>
          <div className={styles.title}>{recipe.name}</div>
          <button type="button" className={styles.action} aria-label="Change source" onClick={() => setChoosingSource(true)}>
            Source: {sourceKindName(source)} ▾
          </button>
          <p className={reading.status === 'ready' && reading.refusal !== null ? styles.warning : styles.muted} data-testid="source-size">
            {reading.status === 'reading' ? 'Measuring…' : reading.status === 'failed' ? READ_FAILED : (reading.refusal ?? `${sizeText(reading.read.contentBytes)} of text`)}
          </p>
          <button type="button" className={styles.action} disabled={!canRun} autoFocus onClick={run}>
            Run
          </button>
        </div>
      )}
    </div>
  );
}
