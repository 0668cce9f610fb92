// The dialog that asks for the acceptance of the built-in legal documents before the application
// opens. It fills the window, keeps the focus inside, and records nothing until "Accept".

import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { errorText } from '../ipc/answer';
import { destroyWindow } from '../ipc/shell';
import { trapTab } from '../components/focusTrap';
import { consentLabel, isReacceptance, pageLocale, useLegalStore, type LegalDocumentContent } from './legalStore';
import { MarkdownText } from './MarkdownText';
import styles from './FirstRun.module.css';

type ContentState = { readonly kind: 'loading' } | { readonly kind: 'failed'; readonly message: string } | { readonly kind: 'ready'; readonly content: LegalDocumentContent };

function DocumentContent({ id }: { readonly id: string }) {
  const cached = useLegalStore((state) => state.contentById[id]);
  const [state, setState] = useState<ContentState>(cached === undefined ? { kind: 'loading' } : { kind: 'ready', content: cached });

  useEffect(() => {
    let live = true;
    const cachedNow = useLegalStore.getState().contentById[id];
    if (cachedNow !== undefined) {
      setState({ kind: 'ready', content: cachedNow });
      return undefined;
    }
    setState({ kind: 'loading' });
    useLegalStore
      .getState()
      .loadContent(id)
      .then(
        (content) => live && setState({ kind: 'ready', content }),
        (error: unknown) => live && setState({ kind: 'failed', message: errorText(error) }),
      );
    return () => {
      live = false;
    };
  }, [id]);

  if (state.kind === 'loading') {
    return (
      <div className={styles.placeholder} aria-busy="true" data-testid="legal-loading">
        <span style={{ width: '100%' }} />
        <span style={{ width: '85%' }} />
        <span style={{ width: '60%' }} />
      </div>
    );
  }
  if (state.kind === 'failed') return <p className={styles.loadError}>Failed to load document: {state.message}</p>;
  return <MarkdownText text={state.content.body_markdown} />;
}

export function LegalAcceptanceDialog() {
  const pending = useLegalStore((state) => state.pending);
  const status = useLegalStore((state) => state.status);
  const error = useLegalStore((state) => state.error);
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement | null>(null);
  const consentRef = useRef<HTMLInputElement | null>(null);
  const documents = useMemo(() => [...pending].sort((a, b) => a.order - b.order), [pending]);
  const [selectedId, setSelectedId] = useState<string | null>(documents[0]?.id ?? null);
  const [consent, setConsent] = useState(false);
  const [marketing, setMarketing] = useState(false);
  const [locale] = useState(() => pageLocale());
  const [declined, setDeclined] = useState(false);
  const reaccept = isReacceptance(pending);
  const submitting = status === 'submitting';
  const selected = documents.find((document) => document.id === selectedId) ?? null;

  useEffect(() => consentRef.current?.focus(), []);

  const accept = () => {
    useLegalStore
      .getState()
      .acceptAll(locale, reaccept ? 'modal_reaccept' : 'modal_initial', marketing)
      .catch((failure: unknown) => console.warn('[legal] recording the acceptance failed:', failure));
  };

  const decline = () => {
    setDeclined(true);
    destroyWindow().catch((failure: unknown) => console.warn('[legal] closing the window failed:', failure));
  };

  if (declined) {
    return (
      <div className={styles.closed} role="status">
        Ostrel was closed without accepting the legal documents. You can close this tab.
      </div>
    );
  }

  return (
    <div className={styles.legalBackdrop}>
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={styles.legalBox}
        onKeyDown={(event) => trapTab(event, boxRef.current)}
      >
        <header className={styles.legalHeader}>
          <h1 id={titleId} className={styles.legalTitle}>
            {reaccept ? "We've updated our legal documents" : 'Welcome to Ostrel'}
          </h1>
          <p className={styles.legalSubtitle}>
            {reaccept ? 'Please review the updated documents and accept to continue.' : 'Before you start, please review and accept our legal documents.'}
          </p>
        </header>
        <div className={styles.legalBody}>
          <nav aria-label="Documents" className={styles.legalNav}>
            {documents.map((document) => (
              <button
                key={document.id}
                type="button"
                className={styles.legalNavItem}
                aria-current={document.id === selectedId ? 'true' : undefined}
                onClick={() => setSelectedId(document.id)}
              >
                {document.title}
              </button>
            ))}
          </nav>
          <section aria-label="Selected document content" className={styles.legalContent} tabIndex={0}>
            {selected === null ? <p>Select a document to view.</p> : <DocumentContent key={selected.id} id={selected.id} />}
          </section>
        </div>
        <footer className={styles.legalFooter}>
          <label className={styles.checkRow}>
            <input ref={consentRef} type="checkbox" checked={consent} disabled={submitting} onChange={(event) => setConsent(event.target.checked)} />
            <span>{consentLabel(documents.map((document) => document.title))}</span>
          </label>
          <label className={styles.checkRow}>
            <input type="checkbox" checked={marketing} disabled={submitting} onChange={(event) => setMarketing(event.target.checked)} />
            <span>
              <em>(Optional)</em> Send me product updates and tips by email. You can unsubscribe anytime.
            </span>
          </label>
          {status === 'error' && error !== null && (
            <div role="alert" className={styles.alertRow}>
              {error}
            </div>
          )}
          <div className={styles.legalActions}>
            <button type="button" className={styles.secondaryButton} disabled={submitting} onClick={decline}>
              Decline &amp; Quit
            </button>
            <button type="button" className={styles.primaryButton} disabled={!consent || submitting || pending.length === 0} onClick={accept}>
              {submitting ? 'Saving…' : 'Accept'}
            </button>
          </div>
        </footer>
      </div>
    </div>
  );
}
