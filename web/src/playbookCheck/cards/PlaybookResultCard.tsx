// A playbook result in the chat: the positions grouped by verdict with their decisions, the jumps to
// the flagged passages, accepting a missing clause for this contract, the model wording, the
// dismissed positions, and the card's actions (fallbacks, run again, report).

import { useEffect, useMemo, useRef, useState } from 'react';
import { type ChatEntry, useChatStore } from '../../chat/api';
import { playbooks } from '../../ipc/api';
import { useMarkersStore, jumpToMarker, usePlaybookUiStore } from '../../markers/api';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { getActiveEditor } from '../../stores/activeEditor';
import { playbookCheckOstrel, useOstrelsUiStore, usePlaybookRunRequestStore, CardFrame, CardHeader, setHighlightsActive } from '../../ostrels/api';
import cardStyles from '../../ostrels/cards/Cards.module.css';
import {
  acceptForContract,
  createPlaybookReport,
  decisionProgress,
  documentHashOf,
  GROUP_NOTES,
  insertModelWording,
  isStale,
  readExceptions,
  restoreFindings,
  rowDecision,
  savedPathFor,
  SAVE_TO_DECIDE,
  setShowFallbacks,
  summarizePlaybookResult,
  undoException,
  useDocumentExceptions,
  VERDICT_COLORS,
  VERDICT_LABELS,
  type Decision,
  type PositionRow,
  type PositionVerdict,
} from '../results';
import { decideLine, discardedLine, highlightBadge, NOT_APPLIED_EXCEPTIONS, OTHER_DOCUMENT, OTHER_WORDING, REVIEW_EXCEPTIONS_FIRST, subjectLine } from './cardTexts';
import { requestFindingFocus } from '../highlights/findingFocusStore';
import { jumpToQuote } from './quoteJump';
import styles from './PlaybookCards.module.css';

const COLORS = { red: 'var(--signal-risk)', yellow: 'var(--signal-review)', green: 'var(--signal-safe)' } as const;
const markerIdOf = (messageId: string, findingId: string) => `${messageId}_${findingId}`;

/** The document's hash, recomputed 400 ms after the last change of the open document. */
export function useOpenDocumentHash(documentId: string): string | null {
  // The text as the editor handed it over: a new value on each edit, read into a string only when hashed.
  const source = useCurrentDocumentStore((state) => state.contentSource);
  const path = useCurrentDocumentStore((state) => state.filePath);
  const shows = path !== null && (savedPathFor(documentId) !== null || path === documentId);
  const [hash, setHash] = useState<string | null>(null);
  useEffect(() => {
    if (!shows) {
      setHash(null);
      return undefined;
    }
    let live = true;
    const timer = setTimeout(() => {
      const text = getActiveEditor(path)?.getDocText() ?? source.toString();
      void documentHashOf(text).then((value) => live && setHash(value));
    }, 400);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [source, path, shows]);
  return hash;
}

function DecisionLines({ decision, onUndo }: { readonly decision: Decision; readonly onUndo: () => void }) {
  if (decision.state === 'accepted') {
    const note = decision.exception.note?.trim() ?? '';
    return (
      <div className={styles.decision}>
        Accepted for this contract on {decision.exception.date ?? ''}
        {note !== '' ? `: ${note}` : '.'}{' '}
        <button type="button" className={cardStyles.linkButton} onClick={onUndo}>
          Undo
        </button>
      </div>
    );
  }
  if (decision.state === 'accepted_other_wording') return <div className={styles.decision}>{OTHER_WORDING}</div>;
  if (decision.flag === 'other_document') return <div className={styles.decision}>{OTHER_DOCUMENT}</div>;
  return null;
}

function NoteField({ placeholder, onAccept, onClose }: { readonly placeholder: string; readonly onAccept: (note: string) => void; readonly onClose: () => void }) {
  const [note, setNote] = useState('');
  return (
    <div className={styles.noteField}>
      <input
        autoFocus
        aria-label="Note for this decision"
        placeholder={placeholder}
        maxLength={500}
        value={note}
        onChange={(event) => setNote(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.stopPropagation();
            onClose();
          }
          if (event.key === 'Enter') {
            event.preventDefault();
            onAccept(note);
          }
        }}
      />
      <button type="button" className={cardStyles.action} onClick={() => onAccept(note)}>
        Accept
      </button>
    </div>
  );
}

interface RowProps {
  readonly entry: ChatEntry;
  readonly row: PositionRow;
  readonly decision: Decision;
  readonly active: boolean;
  readonly showFallbacks: boolean;
  readonly trusted: boolean;
}

function ResultRow({ entry, row, decision, active, showFallbacks, trusted }: RowProps) {
  const result = entry.playbookResult!;
  const { position } = row;
  const documentId = entry.documentId;
  const [noting, setNoting] = useState(false);
  const [wording, setWording] = useState<string | null>(null);
  const rowRef = useRef<HTMLDivElement | null>(null);
  const shownPath = useCurrentDocumentStore((state) => state.filePath);
  const open = shownPath !== null && savedPathFor(documentId) !== null;
  const markers = useMarkersStore((state) => state.markers);

  useEffect(() => {
    if (row.verdict !== 'missing' || !active) return;
    let live = true;
    void playbooks
      .position(result.playbook.path, position.id, result.playbook.hash)
      .then((answer) => {
        const text = (answer as { model_wording?: unknown } | null)?.model_wording;
        if (live && typeof text === 'string' && text.trim() !== '') setWording(text);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [row.verdict, active, result.playbook.path, result.playbook.hash, position.id]);

  let jump: (() => void) | null = null;
  if (active) {
    if (row.verdict === 'deviation' || (row.verdict === 'fallback' && showFallbacks)) {
      const target = row.inTextIds.map((id) => markerIdOf(entry.id, id)).find((id) => markers.get(id)?.resolvedRange !== undefined);
      if (target !== undefined) jump = () => jumpToMarker(target);
    } else if (row.verdict === 'missing') {
      jump = () => requestFindingFocus(documentId, markerIdOf(entry.id, position.findingId));
    } else if (row.verdict === 'aligned' && row.evidence !== null && shownPath !== null && shownPath === savedPathFor(documentId)) {
      const quote = row.evidence.target;
      jump = () => jumpToQuote(shownPath, quote);
    }
  }

  // When the note field closes, the focus goes back to the row's first enabled button, once the row
  // is drawn without the field.
  const returnFocus = useRef(false);
  useEffect(() => {
    if (noting || !returnFocus.current) return;
    returnFocus.current = false;
    rowRef.current?.querySelector<HTMLButtonElement>('button:not([disabled])')?.focus();
  }, [noting]);
  const closeNote = () => {
    returnFocus.current = true;
    setNoting(false);
  };
  const acceptDisabled = savedPathFor(documentId) === null ? SAVE_TO_DECIDE : !trusted ? REVIEW_EXCEPTIONS_FIRST : null;
  const title = (
    <>
      <div className={styles.rowTitle}>{position.title}</div>
      {row.evidence !== null && <div className={cardStyles.muted}>{row.evidence.reason}</div>}
      {row.evidence?.section != null && <div className={cardStyles.muted}>{row.evidence.section.title}</div>}
      {position.coverage === 'partial' && <div className={cardStyles.muted}>Some sections covering this position were not checked.</div>}
    </>
  );

  return (
    <div ref={rowRef} className={styles.row} data-position={position.id}>
      {jump !== null ? (
        <button type="button" className={styles.rowButton} onClick={jump}>
          {title}
        </button>
      ) : (
        <div>{title}</div>
      )}
      <DecisionLines decision={decision} onUndo={() => decision.state === 'accepted' && void undoException(documentId, decision.exception)} />
      {row.verdict === 'missing' && decision.state !== 'accepted' && !noting && (
        <button
          type="button"
          className={cardStyles.action}
          disabled={acceptDisabled !== null}
          title={acceptDisabled ?? 'Accept that this contract goes without this clause'}
          onClick={() => setNoting(true)}
        >
          Accept for this contract
        </button>
      )}
      {row.verdict === 'missing' && wording !== null && (
        <button type="button" className={cardStyles.action} disabled={!open} title="Insert the playbook's model wording at the cursor, for review" onClick={() => insertModelWording(documentId, wording)}>
          Insert model wording
        </button>
      )}
      {noting && (
        <NoteField
          placeholder="Note (optional)"
          onClose={closeNote}
          onAccept={(note) => {
            closeNote();
            void acceptForContract(documentId, { playbookFile: result.playbook.file_name, positionId: position.id, acceptedText: null, note });
          }}
        />
      )}
    </div>
  );
}

function Group({ verdict, count, defaultOpen, children }: { readonly verdict: PositionVerdict | 'dismissed'; readonly count: number; readonly defaultOpen: boolean; readonly children: React.ReactNode }) {
  const [open, setOpen] = useState(defaultOpen);
  const color = verdict === 'dismissed' ? null : VERDICT_COLORS[verdict];
  return (
    <div className={styles.group} data-group={verdict}>
      <button type="button" className={styles.groupHeader} aria-expanded={open} onClick={() => setOpen(!open)}>
        {color !== null && <span className={cardStyles.dot} style={{ background: COLORS[color] }} />}
        <span>{verdict === 'dismissed' ? 'Dismissed' : VERDICT_LABELS[verdict]}</span>
        <span className={cardStyles.muted}>{count}</span>
      </button>
      {open && children}
    </div>
  );
}

export function PlaybookResultCard({ entry: given }: { readonly entry: ChatEntry }) {
  const entry = useChatStore((state) => state.documents[given.documentId]?.find((item) => item.id === given.id)) ?? given;
  const result = entry.playbookResult;
  const documentId = entry.documentId;
  const exceptions = useDocumentExceptions(documentId);
  const showFallbacks = usePlaybookUiStore((state) => state.showFallbacks);
  const currentHash = useOpenDocumentHash(documentId);
  const running = useOstrelsUiStore((state) => state.executingOstrels[documentId] !== undefined);
  const markers = useMarkersStore((state) => state.markers);
  const active = entry.isActive !== false;

  useEffect(() => {
    if (active) void readExceptions(documentId);
  }, [active, documentId]);

  const summary = useMemo(() => (result === undefined ? null : summarizePlaybookResult(result)), [result]);
  if (result === undefined || summary === null) return null;
  const progress = decisionProgress(result, summary, exceptions);
  const stale = isStale(result.documentHash, currentHash);
  const fileName = result.playbook.file_name;
  const trusted = exceptions?.trusted !== false;
  const fallbacks = summary.counts.fallback > 0;
  const documentOpen = savedPathFor(documentId) !== null || useCurrentDocumentStore.getState().filePath === documentId;

  const inTextShown = summary.groups
    .filter((group) => group.verdict === 'deviation' || (group.verdict === 'fallback' && showFallbacks))
    .flatMap((group) => group.rows.flatMap((row) => row.inTextIds.map((id) => markerIdOf(entry.id, id))));
  const resolved = inTextShown.filter((id) => markers.get(id)?.resolvedRange !== undefined);
  const badge = active ? highlightBadge(inTextShown.length, resolved.length) : null;

  const recipe = playbookCheckOstrel();
  const runAgain = () => {
    if (recipe === null) return;
    const text = getActiveEditor()?.getDocText() ?? useCurrentDocumentStore.getState().content;
    usePlaybookRunRequestStore.getState().requestRun({ ostrelItem: recipe, documentId, content: text.trim(), filePath: savedPathFor(documentId), selectionText: null, playbookPath: result.playbook.path });
  };
  const runTitle = running ? 'A Playbook Check of this document is running' : documentOpen ? 'Check this document again' : 'Open the document to run it again';

  const firstJump = resolved[0] ?? null;
  const hasIssues = summary.counts.deviation + summary.counts.missing + summary.counts.fallback > 0;

  return (
    <CardFrame entry={entry} dimmed={!active}>
      <CardHeader entry={entry} icon="clipboard-check" title="Playbook Check" toggle={{ kind: 'highlights', active, onToggle: () => setHighlightsActive(documentId, entry, !active) }} />
      <div className={cardStyles.body} data-testid="playbook-result-card">
        <div className={styles.subject}>{result.playbook.name}</div>
        <div className={cardStyles.muted}>{subjectLine(result)}</div>
        <p>{decideLine(summary.toDecide, progress)}</p>
        {exceptions !== null && !exceptions.trusted && exceptions.exceptions.length > 0 && <p className={cardStyles.warning}>{NOT_APPLIED_EXCEPTIONS}</p>}
        {stale && (
          <p className={cardStyles.warning}>
            Document changed since this check.{' '}
            <button type="button" className={cardStyles.linkButton} onClick={runAgain}>
              Run again
            </button>
          </p>
        )}
        {discardedLine(result.dropped) !== null && <p className={cardStyles.warning}>{discardedLine(result.dropped)}</p>}
        {(badge !== null || hasIssues) && (
          <div className={cardStyles.badgeRow}>
            {badge !== null && (
              <span className={badge.ok ? cardStyles.badge : cardStyles.warning} data-badge="highlights">
                {badge.text}
              </span>
            )}
            {hasIssues && (
              <button
                type="button"
                className={cardStyles.action}
                disabled={!active || firstJump === null}
                title={!active ? 'Enable highlights to jump' : firstJump === null ? 'No fragments resolved in the document' : 'Jump to first issue'}
                onClick={() => firstJump !== null && jumpToMarker(firstJump)}
              >
                Jump to First Issue
              </button>
            )}
          </div>
        )}
        {summary.groups.map((group) => (
          <Group key={group.verdict} verdict={group.verdict} count={group.rows.length} defaultOpen={group.verdict !== 'aligned' && group.verdict !== 'not_present'}>
            {GROUP_NOTES[group.verdict] !== undefined && <div className={cardStyles.muted}>{GROUP_NOTES[group.verdict]}</div>}
            {group.rows.map((row) => (
              <ResultRow key={row.position.id} entry={entry} row={row} decision={rowDecision(row, exceptions, fileName)} active={active} showFallbacks={showFallbacks} trusted={trusted} />
            ))}
          </Group>
        ))}
        {(summary.dismissed.length > 0 || summary.groups.some((group) => group.rows.some((row) => row.partlyDismissed))) && (
          <Group verdict="dismissed" count={summary.dismissed.length + summary.groups.flatMap((group) => group.rows).filter((row) => row.partlyDismissed).length} defaultOpen={false}>
            {[...summary.dismissed.map((item) => ({ position: item.position, partly: false })), ...summary.groups.flatMap((group) => group.rows).filter((row) => row.partlyDismissed).map((row) => ({ position: row.position, partly: true }))].map(({ position, partly }) => {
              const dismissedIds = (result.dismissedFindingIds ?? []).filter((id) => id === position.findingId || position.evidence.some((item) => item.id === id));
              const quotes = dismissedIds.filter((id) => id !== position.findingId).length;
              return (
                <div key={position.id} className={styles.row}>
                  <span>
                    {position.title}
                    {partly ? ` ${quotes} ${quotes === 1 ? 'quote' : 'quotes'}` : ''}
                  </span>{' '}
                  <button type="button" className={cardStyles.linkButton} onClick={() => restoreFindings(documentId, entry.id, dismissedIds)}>
                    Restore
                  </button>
                </div>
              );
            })}
          </Group>
        )}
        <div className={cardStyles.actions}>
          {fallbacks && (
            <button
              type="button"
              className={cardStyles.action}
              aria-pressed={showFallbacks}
              title={showFallbacks ? 'Hide fallback highlights in the document' : 'Show fallback highlights in the document'}
              onClick={() => setShowFallbacks(!showFallbacks)}
            >
              Show fallbacks
            </button>
          )}
          <button type="button" className={cardStyles.action} disabled={recipe === null || !documentOpen || running} title={runTitle} onClick={runAgain}>
            Run again
          </button>
          <button type="button" className={cardStyles.action} title="Open this result as a new document to save or export" onClick={() => void createPlaybookReport(entry)}>
            Create report
          </button>
        </div>
      </div>
    </CardFrame>
  );
}
