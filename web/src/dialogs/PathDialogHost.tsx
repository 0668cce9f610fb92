// The path dialog of the page in a browser: the back end asks for it ("bridge:file-dialog") wherever
// the window would show its file dialog (Open Folder, Open File, Save As). It lists folders from the
// user's home down, takes a typed path with Tab completion, and sends the answer back, which the back
// end checks and grants exactly as it does the window's dialog. "bridge:file-dialog-closed" ends it.

import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { ipcClient } from '../ipc/client';
import { errorText } from '../ipc/answer';
import { trapTab } from '../components/focusTrap';
import { Icon } from '../components/Icon';
import { answerPath, completeTypedPath, joinPath, listingPrefix, pathInFolder, splitTypedPath, visibleEntries, type PathDialogEntry, type PathDialogFilter, type PathDialogKind } from './pathDialogRules';
import styles from './Dialog.module.css';
import own from './PathDialog.module.css';

export interface PathDialogRequest {
  readonly id: string;
  readonly kind: PathDialogKind;
  readonly title: string;
  readonly start: string;
  readonly home: string;
  readonly name: string;
  readonly filters: readonly PathDialogFilter[];
}

interface Listing {
  readonly path: string;
  readonly entries: readonly PathDialogEntry[];
  readonly truncated: boolean;
}

const CONFIRM_LABELS: Record<PathDialogKind, string> = { open: 'Open', save: 'Save', folder: 'Choose Folder' };

export function PathDialogHost() {
  const [request, setRequest] = useState<PathDialogRequest | null>(null);
  useEffect(() => {
    const client = ipcClient();
    if (client.kind !== 'bridge') return undefined;
    const stopOpen = client.listen<PathDialogRequest>('bridge:file-dialog', (payload) => setRequest(payload));
    const stopClosed = client.listen<{ id: string }>('bridge:file-dialog-closed', (payload) =>
      setRequest((current) => (current !== null && current.id === payload.id ? null : current)),
    );
    return () => {
      stopOpen();
      stopClosed();
    };
  }, []);
  if (request === null) return null;
  return <PathDialog key={request.id} request={request} onDone={() => setRequest(null)} />;
}

function initialPath(request: PathDialogRequest): string {
  const folder = request.start.endsWith('/') ? request.start : `${request.start}/`;
  return request.kind === 'save' ? `${folder}${request.name}` : folder;
}

function PathDialog({ request, onDone }: { readonly request: PathDialogRequest; readonly onDone: () => void }) {
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement | null>(null);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const [typed, setTyped] = useState(() => initialPath(request));
  const [listing, setListing] = useState<Listing | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // Whether the name after the folder was typed in the field (and so narrows the listing).
  const [nameTyped, setNameTyped] = useState(false);
  const { folder, prefix } = splitTypedPath(typed);

  useEffect(() => {
    inputRef.current?.focus();
    const input = inputRef.current;
    if (input !== null && request.kind === 'save') {
      const dot = request.name.lastIndexOf('.');
      const nameStart = typed.length - request.name.length;
      input.setSelectionRange(nameStart, dot > 0 ? nameStart + dot : typed.length);
    }
    // Only when the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (folder === '' || folder === listing?.path) return undefined;
    let current = true;
    ipcClient()
      .bridgeCall<Listing>('/dialog/list', { id: request.id, path: folder })
      .then((answer) => {
        if (current) setListing(answer);
      })
      .catch((error: unknown) => {
        if (current) setListing({ path: folder, entries: [], truncated: false });
        if (current) setProblem(errorText(error));
      });
    return () => {
      current = false;
    };
  }, [folder, listing?.path, request.id]);

  const listed = listing !== null && listing.path === folder ? listing.entries : [];
  const shown = visibleEntries(listed, request.kind, listingPrefix(request.kind, typed, nameTyped), request.filters);
  const matches = visibleEntries(listed, request.kind, prefix, request.filters);

  const moveTo = (target: string) => {
    setProblem(null);
    setNameTyped(false);
    setTyped(pathInFolder(request.kind, target, typed));
  };

  const finish = useCallback(
    async (path: string | null) => {
      setBusy(true);
      try {
        await ipcClient().bridgeCall('/dialog/answer', { id: request.id, path });
        onDone();
      } catch (error) {
        setProblem(errorText(error));
        if (path === null) onDone();
      } finally {
        setBusy(false);
      }
    },
    [onDone, request.id],
  );

  const choose = (entry: PathDialogEntry) => {
    const path = joinPath(folder, entry.name);
    if (entry.folder) moveTo(path);
    else {
      setProblem(null);
      setTyped(path);
    }
    inputRef.current?.focus();
  };

  const confirm = () => {
    const path = answerPath(typed);
    if (path === '') return;
    void finish(path);
  };

  return createPortal(
    <div className={styles.backdrop} data-testid="dialog-backdrop">
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={`${styles.box} ${own.box}`}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            void finish(null);
            return;
          }
          // Tab in the path field completes (and was handled there); elsewhere it stays in the dialog.
          if (!event.defaultPrevented) trapTab(event, boxRef.current);
        }}
      >
        <h2 id={titleId} className={styles.title}>
          {request.title}
        </h2>
        <div className={own.toolbar}>
          <button type="button" className={styles.secondary} onClick={() => moveTo(request.home)}>
            Home
          </button>
          <button type="button" className={styles.secondary} disabled={folder === '/' || folder === ''} onClick={() => moveTo(splitTypedPath(folder).folder)}>
            Up
          </button>
        </div>
        <input
          ref={inputRef}
          className={styles.input}
          aria-label="Path"
          spellCheck={false}
          value={typed}
          aria-invalid={problem !== null}
          onChange={(event) => {
            setTyped(event.target.value);
            setNameTyped(true);
            setProblem(null);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Tab' && !event.shiftKey) {
              event.preventDefault();
              setTyped(completeTypedPath(typed, matches));
            } else if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
              event.preventDefault();
              confirm();
            }
          }}
        />
        {problem !== null && (
          <div role="alert" className={styles.error}>
            {problem}
          </div>
        )}
        <ul className={own.list} aria-label="Folder contents">
          {shown.map((entry) => (
            <li key={entry.name}>
              <button
                type="button"
                className={own.entry}
                onClick={() => choose(entry)}
                onDoubleClick={() => {
                  if (!entry.folder) void finish(joinPath(folder, entry.name));
                }}
              >
                <Icon name={entry.folder ? 'folder' : 'file'} size={14} /> {entry.name}
                {entry.folder ? '/' : ''}
              </button>
            </li>
          ))}
          {listing?.truncated === true && <li className={own.note}>Only the first entries are shown; type more of the name.</li>}
        </ul>
        <div className={styles.actions}>
          <button type="button" className={styles.secondary} disabled={busy} onClick={() => void finish(null)}>
            Cancel
          </button>
          <button type="button" className={styles.primary} disabled={busy || answerPath(typed) === ''} onClick={confirm}>
            {CONFIRM_LABELS[request.kind]}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
