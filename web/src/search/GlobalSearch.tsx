// The workspace search of the Explorer: the box with its mode button and clear button, and the
// results that replace the Explorer's sections while the box holds text (file names at once,
// contents after a 300 ms pause). Hits are drawn as text, never as markup.

import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../components/Icon';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { scrollTarget } from '../stores/scrollTargets';
import { useExplorerScan } from '../stores/explorerScan';
import { formatDate } from '../files/treeRules';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { selectHasEmbeddingModel, selectStorageLoaded, useModelsStore } from '../stores/modelsStore';
import { registerSearchBox } from './focusRequest';
import { downloadEmbeddingModel } from './embeddingDownload';
import {
  CONTENT_MIN_LENGTH,
  fileNameMatches,
  HITS_PAGE,
  lastHeading,
  markOccurrences,
  plainExcerpt,
  SEARCH_DEBOUNCE_MS,
  SEMANTIC_MIN_LENGTH,
  semanticQueryTooShort,
  semanticTooltip,
  withoutNoteExtension,
  type SearchHit,
} from './globalSearchRules';
import { useGlobalSearchStore } from './globalSearchStore';
import styles from './GlobalSearch.module.css';

/** Whether an embedding model is installed: null while the installed models are not known. */
function useEmbeddingModelInstalled(): boolean | null {
  return useModelsStore((state) => (selectStorageLoaded(state) ? selectHasEmbeddingModel(state) : null));
}

/** Keeps the search store's mode in step with the indexing setting. */
function useModeFollowsIndexing(): void {
  const indexingEnabled = useAiSettingsStore((state) => state.indexingEnabled);
  useEffect(() => useGlobalSearchStore.getState().setIndexingEnabled(indexingEnabled === true), [indexingEnabled]);
}

export interface GlobalSearchBoxProps {
  readonly text: string;
  onTextChange(text: string): void;
  onAddFolder(): void;
}

export function GlobalSearchBox({ text, onTextChange, onAddFolder }: GlobalSearchBoxProps) {
  useModeFollowsIndexing();
  const input = useRef<HTMLInputElement | null>(null);
  const semantic = useGlobalSearchStore((state) => state.semantic);
  const indexingEnabled = useGlobalSearchStore((state) => state.indexingEnabled);
  const embeddingInstalled = useEmbeddingModelInstalled();
  const [notice, setNotice] = useState(false);
  const onTextChangeRef = useRef(onTextChange);
  onTextChangeRef.current = onTextChange;

  useEffect(
    () =>
      registerSearchBox((detail) => {
        if (detail.query !== undefined) onTextChangeRef.current(detail.query);
        // The text set just now is in the box after the next render.
        requestAnimationFrame(() => {
          input.current?.focus();
          input.current?.select();
        });
      }),
    [],
  );

  const needsModel = embeddingInstalled === false;
  const modeTitle = needsModel
    ? 'Semantic search needs an embeddings model'
    : !indexingEnabled
      ? 'Enable semantic search in Settings'
      : semantic
        ? 'Switch to text search'
        : 'Switch to semantic search';
  const onMode = () => {
    if (needsModel) setNotice((shown) => !shown);
    else if (indexingEnabled) useGlobalSearchStore.getState().toggleSemantic();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Escape' && text !== '') {
      event.preventDefault();
      onTextChange('');
    }
  };

  return (
    <div className={styles.boxArea}>
      <div className={styles.box}>
        <button
          type="button"
          className={styles.modeButton}
          data-testid="search-mode"
          data-mode={semantic ? 'semantic' : 'text'}
          aria-disabled={!needsModel && !indexingEnabled}
          title={modeTitle}
          aria-label={modeTitle}
          onClick={onMode}
        >
          <Icon name={semantic ? 'semantic-search' : 'search'} size={14} />
        </button>
        <input
          ref={input}
          className={styles.input}
          type="search"
          aria-label="Search workspace"
          placeholder={semantic ? 'Search by meaning' : 'Search files'}
          value={text}
          onChange={(event) => onTextChange(event.target.value)}
          onKeyDown={onKeyDown}
          spellCheck={false}
        />
        {text !== '' ? (
          <button type="button" className={styles.iconButton} aria-label="Clear search" title="Clear search" onClick={() => onTextChange('')}>
            <Icon name="x" size={14} />
          </button>
        ) : (
          <button type="button" className={styles.iconButton} aria-label="Add folder to workspace" title="Add folder to workspace" onClick={onAddFolder}>
            <Icon name="plus" size={14} />
          </button>
        )}
      </div>
      {notice && needsModel && (
        <div className={styles.notice} role="note">
          <p>Semantic search needs an embeddings model.</p>
          <button
            type="button"
            className={styles.noticeButton}
            onClick={() => {
              setNotice(false);
              void downloadEmbeddingModel();
            }}
          >
            Download (bge-m3, ~468 MB)
          </button>
          <p className={styles.muted}>Text search still works without it.</p>
        </div>
      )}
    </div>
  );
}

/** The box's text after it rested for 300 ms. */
function useDebounced(text: string): string {
  const [settled, setSettled] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(text), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return settled;
}

function openHit(hit: SearchHit): void {
  const documents = useDocumentsStore.getState();
  if (hit.kind === 'text') {
    documents.selectDocumentAt(hit.filePath, scrollTarget({ kind: 'line', line: hit.lineNumber }));
    return;
  }
  const path = hit.filePath ?? documents.documents.find((row) => row.id === hit.documentId)?.filePath ?? null;
  if (path === null) return;
  if (hit.startOffset !== null) documents.selectDocumentAt(path, scrollTarget({ kind: 'pos', pos: hit.startOffset, to: hit.endOffset ?? hit.startOffset }));
  else if (hit.content.trim() !== '') documents.selectDocumentAt(path, scrollTarget({ kind: 'text', text: hit.content }));
  else documents.selectDocumentAt(path, scrollTarget({ kind: 'pos', pos: 0 }));
}

function TextHitRow({ hit, query }: { hit: Extract<SearchHit, { kind: 'text' }>; query: string }) {
  const parts = markOccurrences(hit.lineContent.trim(), query);
  return (
    <button type="button" className={styles.hit} title={hit.filePath} data-testid="search-hit" onClick={() => openHit(hit)}>
      <span className={styles.hitLine}>
        {parts.map((part, index) => (part.marked ? <mark key={index}>{part.text}</mark> : <span key={index}>{part.text}</span>))}
      </span>
      <span className={styles.hitPlace}>
        {withoutNoteExtension(hit.fileName)}:{hit.lineNumber}
      </span>
    </button>
  );
}

function SemanticHitRow({ hit }: { hit: Extract<SearchHit, { kind: 'semantic' }> }) {
  const heading = lastHeading(hit.sectionPath);
  return (
    <button type="button" className={styles.hit} title={semanticTooltip(hit)} data-testid="search-hit" onClick={() => openHit(hit)}>
      <span className={styles.hitLine}>{plainExcerpt(hit.content)}</span>
      <span className={styles.hitPlace}>
        {withoutNoteExtension(hit.documentTitle)}
        {heading !== null && ` · ${heading}`}
      </span>
    </button>
  );
}

export function GlobalSearchResults({ text }: { text: string }) {
  const settled = useDebounced(text);
  const scans = useExplorerScan((state) => state.scans);
  const openFiles = useOpenFilesStore((state) => state.openFiles);
  const { semantic, results, searching, status } = useGlobalSearchStore();
  const [shown, setShown] = useState(HITS_PAGE);

  useEffect(() => {
    setShown(HITS_PAGE);
    const trimmed = settled.trim();
    if (Array.from(trimmed).length >= CONTENT_MIN_LENGTH) void useGlobalSearchStore.getState().search(settled);
    else useGlobalSearchStore.getState().clear();
  }, [settled]);
  useEffect(() => setShown(HITS_PAGE), [semantic]);

  const files = useMemo(() => fileNameMatches(scans.flatMap((scan) => scan.files), openFiles, text), [scans, openFiles, text]);
  const contentLength = Array.from(settled.trim()).length;
  const tooShort = semantic && contentLength >= CONTENT_MIN_LENGTH && semanticQueryTooShort(settled);
  const unavailable = semantic && status === 'service_unavailable';
  const showContent = contentLength >= CONTENT_MIN_LENGTH && (results.length > 0 || searching || tooShort || unavailable);
  const title = semantic ? 'Semantic results' : 'Content';

  return (
    <div className={styles.results} data-testid="search-results">
      {files.length > 0 && (
        <section aria-label="Files">
          <h3 className={styles.sectionTitle}>Files ({files.length})</h3>
          {files.map((file) => {
            const date = formatDate(file.modifiedAt);
            return (
              <button type="button" key={file.path} className={styles.fileRow} title={file.path} onClick={() => useDocumentsStore.getState().selectDocument(file.path)}>
                <Icon name="file-text" size={14} />
                <span className={styles.fileName}>{file.path.split('/').pop()}</span>
                {date !== null && <span className={styles.muted}>{date}</span>}
              </button>
            );
          })}
        </section>
      )}
      {showContent && (
        <section aria-label={title}>
          <h3 className={styles.sectionTitle}>
            {title} {searching ? '(searching...)' : `(${results.length})`}
          </h3>
          {results.slice(0, shown).map((hit, index) =>
            hit.kind === 'text' ? <TextHitRow key={`${hit.filePath}:${hit.lineNumber}:${index}`} hit={hit} query={settled} /> : <SemanticHitRow key={`${hit.chunkId}:${index}`} hit={hit} />,
          )}
          {results.length > shown && (
            <button type="button" className={styles.more} onClick={() => setShown((count) => count + HITS_PAGE)}>
              Show {results.length - shown} more
            </button>
          )}
          {results.length === 0 && !searching && tooShort && <p className={styles.hint}>Type at least {SEMANTIC_MIN_LENGTH} characters for semantic search</p>}
          {results.length === 0 && !searching && !tooShort && unavailable && (
            <p className={styles.hint}>Semantic search unavailable — download the embedding model in Settings → Models</p>
          )}
        </section>
      )}
      {files.length === 0 && !showContent && <p className={styles.hint}>No files match &quot;{text}&quot;</p>}
    </div>
  );
}
