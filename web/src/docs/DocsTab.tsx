// A manual tab: the contents with search on the left, the article on the right.

import { useEffect, useState } from 'react';
import { Icon } from '../components/Icon';
import { newDocument } from '../documents/api';
import { openSettings } from '../stores/openSettings';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { ArticleView } from './ArticleView';
import { useDocsStore } from './docsStore';
import { articleForTab, findArticle } from './manualIndex';
import { MANUAL_ROOT } from '../files/pathHelpers';
import { openManualArticle } from './openManual';
import styles from './Docs.module.css';

function runAction(_label: string, command: string, params: Readonly<Record<string, string>>): void {
  if (command === 'newDocument') void newDocument();
  else if (command === 'openSettings') openSettings();
  else if (command === 'openDoc' && params['path']) {
    useOpenFilesStore.getState().openFile(params['path']);
    useDocumentsStore.getState().selectDocument(params['path']);
  } else if (command === 'copyText' && params['text'] !== undefined) void navigator.clipboard.writeText(params['text']).catch(() => undefined);
}

export function DocsTab({ path }: { readonly path: string }) {
  const docs = useDocsStore();
  const [, setFailed] = useState(false);
  useEffect(() => {
    void docs.loadIndex().catch(() => setFailed(true));
  }, []);
  const tab = docs.getTabState(path);
  const index = docs.index;
  const articleId = index === null ? null : articleForTab(index, path, tab.currentArticleId);
  useEffect(() => {
    if (index !== null && articleId !== null && tab.currentArticleId === null) useDocsStore.getState().openArticle(path, articleId);
  }, [index, articleId, tab.currentArticleId, path]);

  if (index === null)
    return (
      <div className={styles.tab}>
        <nav className={styles.nav} aria-label="Documentation">
          <h2 className={styles.navTitle}>Documentation</h2>
          <p className={styles.message}>Loading…</p>
        </nav>
        <div className={styles.main}>
          <h1>Ostrel Documentation</h1>
          <p className={styles.message}>Loading…</p>
        </div>
      </div>
    );

  const open = (id: string, anchor: string | null, newTab: boolean) => {
    if (newTab) openManualArticle(id, anchor ?? undefined);
    else {
      if (anchor !== null) useDocsStore.getState().setPendingAnchor(path, anchor);
      useDocsStore.getState().openArticle(path, id);
    }
  };
  const found = articleId === null ? null : findArticle(index, articleId);
  const hits = docs.search(tab.searchQuery);
  const articleButton = (id: string, title: string, description: string) => (
    <button key={id} type="button" className={id === articleId ? styles.current : styles.item} title={description} aria-current={id === articleId ? 'page' : undefined} onClick={(event) => open(id, null, event.shiftKey)}>
      {title}
    </button>
  );
  return (
    <div className={styles.tab} data-testid="docs-tab">
      <nav className={styles.nav} aria-label="Documentation">
        <h2 className={styles.navTitle}>Documentation</h2>
        <div className={styles.searchRow}>
          <input className={styles.search} placeholder="Search docs…" aria-label="Search documentation" value={tab.searchQuery} onChange={(event) => docs.setSearchQuery(path, event.target.value)} />
          {tab.searchQuery !== '' && (
            <button type="button" className={styles.clear} aria-label="Clear search" onClick={() => docs.setSearchQuery(path, '')}>
              ×
            </button>
          )}
        </div>
        {tab.searchQuery.trim() !== '' ? (
          hits.length === 0 ? (
            <p className={styles.message}>{`No results for “${tab.searchQuery}”`}</p>
          ) : (
            hits.map((hit) => articleButton(hit.entry.id, hit.entry.title, hit.entry.description))
          )
        ) : (
          index.categories.map((category) => {
            const expanded = tab.tocExpanded.includes(category.id);
            return (
              <div key={category.id}>
                <button
                  type="button"
                  className={styles.category}
                  aria-expanded={expanded}
                  onClick={() => docs.setTocExpanded(path, expanded ? tab.tocExpanded.filter((item) => item !== category.id) : [...tab.tocExpanded, category.id])}
                >
                  <Icon name={expanded ? 'chevron-down' : 'chevron-right'} size={14} />
                  <span>{category.title}</span>
                  <span className={styles.count}>{category.articles.length}</span>
                </button>
                {expanded && category.articles.map((article) => articleButton(article.id, article.title, article.description))}
              </div>
            );
          })
        )}
      </nav>
      <div className={styles.main}>
        {found === null ? (
          <p className={styles.message}>{`Article "${articleId ?? ''}" not found in manifest`}</p>
        ) : (
          <>
            <nav className={styles.breadcrumb} aria-label="Article location">
              {found.category.title} › {found.article.title}
            </nav>
            <ArticleView
              key={found.article.id}
              content={found.article.content}
              anchor={docs.pendingAnchors[path] ?? null}
              scrollTop={tab.scrollTop}
              onOpenArticle={open}
              onAction={runAction}
              onScrollStored={(top) => useDocsStore.getState().setScrollTop(path, top)}
              onAnchorUsed={() => useDocsStore.getState().setPendingAnchor(path, null)}
            />
            {found.article.related.some((id) => findArticle(index, id) !== null) && (
              <div className={styles.related}>
                <h2>Related</h2>
                {found.article.related
                  .map((id) => findArticle(index, id))
                  .filter((item) => item !== null)
                  .map((item) => (
                    <button key={item.article.id} type="button" className={styles.item} onClick={() => open(item.article.id, null, false)}>
                      {item.article.title}
                    </button>
                  ))}
              </div>
            )}
          </>
        )}
      </div>
    </div>
  );
}

export const isManualPath = (path: string): boolean => path.startsWith(MANUAL_ROOT);
