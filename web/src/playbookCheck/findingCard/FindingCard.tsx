// The finding card in the editor: one flagged passage of a playbook result with its position's rule,
// the decision, and Fix, Accept for this contract and Dismiss; a stepper and the arrow keys go
// through the result's findings.

import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { useChatStore } from '../../chat/api';
import { playbooks } from '../../ipc/api';
import { useMarkersStore } from '../../markers/api';
import { Stepper } from '../../components/Stepper';
import { useDocumentsStore } from '../../stores/documentsStore';
import { useOpenFilesStore } from '../../stores/openFilesStore';
import { openCandidatesForMarkers } from '../../suggestedFixes/api';
import { isPopupOpen } from '../../popups/popupField';
import { claimEscape } from '../../editor/escapePrecedence';
import { REVIEW_BAR_ID } from '../../stagedEdits/api';
import { fileExists } from '../../ipc/files';
import { scrollTarget } from '../../stores/scrollTargets';
import cardStyles from '../../ostrels/cards/Cards.module.css';
import {
  acceptForContract,
  decisionFor,
  dismissFinding,
  restoreFindings,
  savedPathFor,
  SAVE_TO_DECIDE,
  undoException,
  useDocumentExceptions,
  VERDICT_LABELS,
} from '../results';
import { NOT_APPLIED_EXCEPTIONS, OTHER_DOCUMENT, OTHER_WORDING, REVIEW_EXCEPTIONS_FIRST } from '../cards/cardTexts';
import { closeCard, DISMISSED_CLOSE_MS, findingOf, findingsOfResult, forgetHiddenCard, openCard, useFindingCardStore } from './findings';
import styles from './FindingCard.module.css';

export const TOO_LONG_TO_ACCEPT = 'This clause is too long to accept for this contract.';
export const PLAYBOOK_NOT_FOUND = 'The playbook file is not at its saved path';
const ACCEPT_LIMIT = 2000;
const COLORS = { red: 'var(--signal-risk)', yellow: 'var(--signal-review)', green: 'var(--signal-safe)' } as const;

const inField = (target: EventTarget | null) => target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || (target instanceof HTMLElement && target.isContentEditable);

export function FindingCard() {
  const markerId = useFindingCardStore((state) => state.markerId);
  const view = useFindingCardStore((state) => state.view);
  const marker = useMarkersStore((state) => (markerId === null ? undefined : state.markers.get(markerId)));
  useChatStore((state) => state.documents);
  const finding = findingOf(marker);
  const exceptions = useDocumentExceptions(marker?.documentId ?? null);
  const [noting, setNoting] = useState(false);
  const [dismissed, setDismissed] = useState<{ readonly id: string; readonly documentId: string; readonly messageId: string } | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [ruleFailed, setRuleFailed] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const [playbookThere, setPlaybookThere] = useState(true);
  const cardRef = useRef<HTMLDivElement | null>(null);

  // The popup can go away without the card closing it (another popup's Escape, the editor closing).
  useEffect(() => () => forgetHiddenCard(), []);

  // A card whose finding is gone closes at once (unless it shows the dismissal's Undo).
  useEffect(() => {
    if (markerId !== null && finding === null && dismissed === null) closeCard();
  }, [markerId, finding, dismissed]);

  useEffect(() => {
    setNoting(false);
    setShowAll(false);
    setNote(null);
    setRuleFailed(false);
  }, [markerId]);

  const result = finding?.entry.playbookResult;
  const positionId = finding?.position.id;
  useEffect(() => {
    if (result === undefined || positionId === undefined) return undefined;
    let live = true;
    playbooks.position(result.playbook.path, positionId, result.playbook.hash).then(
      (answer) => {
        const text = (answer as { note?: unknown } | null)?.note;
        if (live) setNote(typeof text === 'string' && text.trim() !== '' ? text : null);
      },
      () => live && setRuleFailed(true),
    );
    return () => {
      live = false;
    };
  }, [result, positionId]);

  const playbookPath = result?.playbook.path;
  useEffect(() => {
    if (playbookPath === undefined) return undefined;
    let live = true;
    setPlaybookThere(true);
    fileExists(playbookPath).then(
      (there) => live && setPlaybookThere(there !== false),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [playbookPath]);

  useEffect(() => {
    if (dismissed === null) return undefined;
    const timer = setTimeout(() => {
      setDismissed(null);
      closeCard();
    }, DISMISSED_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [dismissed]);

  const findings = marker === undefined || marker.source.type !== 'agent' ? [] : findingsOfResult(marker.documentId, marker.source.messageId);
  const index = findings.findIndex((item) => item.id === markerId);
  const step = (delta: number) => {
    if (view === null || findings.length === 0) return;
    const next = findings[(Math.max(index, 0) + delta + findings.length) % findings.length];
    if (next !== undefined) {
      setDismissed(null);
      openCard(next.id, view, { scroll: true });
    }
  };

  const nextAfterDismissal = (documentId: string, messageId: string) => {
    const rest = findingsOfResult(documentId, messageId);
    setDismissed(null);
    if (rest[0] !== undefined && view !== null) openCard(rest[0].id, view, { scroll: true });
    else closeCard();
  };

  // Escape and the arrows: taken inside the card, or outside any field, dialog or menu while no other
  // editor popup wants them; Escape also in the editor's text. A press outside the card closes it.
  useEffect(() => {
    if (markerId === null) return undefined;
    const onKey = (event: KeyboardEvent) => {
      const inside = cardRef.current?.contains(event.target as Node) === true;
      const target = event.target as HTMLElement | null;
      const elsewhere = target?.closest('[role="dialog"], [role="menu"], .cm-panel') !== null && target?.closest('[role="dialog"], [role="menu"], .cm-panel') !== undefined;
      const otherPopup = view !== null && ['insert-menu', 'instruction-input', 'note-editor'].some((id) => isPopupOpen(view.state, id));
      if (!inside && event.key === 'Escape' && view !== null && view.contentDOM.contains(event.target as Node)) {
        if (otherPopup) return;
        // The card ranks as the editor's popups do for a staged edit's review: the editor's search
        // panel and revealed markup come first.
        if (claimEscape(view, REVIEW_BAR_ID) === 'editor') return;
        event.preventDefault();
        event.stopPropagation();
        closeCard();
        return;
      }
      if (!inside && (inField(event.target) || elsewhere || otherPopup)) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        if (noting) setNoting(false);
        else closeCard();
      } else if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && !inField(event.target)) {
        event.preventDefault();
        step(event.key === 'ArrowDown' ? 1 : -1);
      }
    };
    const onDown = (event: MouseEvent) => {
      if (cardRef.current !== null && !cardRef.current.contains(event.target as Node)) closeCard();
    };
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('mousedown', onDown, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('mousedown', onDown, true);
    };
  });

  if (markerId === null || view === null) return null;
  if (dismissed !== null) {
    return (
      <div ref={cardRef} className={styles.card} role="dialog" aria-label="Finding">
        <span>Dismissed.</span>{' '}
        <button
          type="button"
          className={cardStyles.linkButton}
          onClick={() => {
            restoreFindings(dismissed.documentId, dismissed.messageId, [dismissed.id]);
            setDismissed(null);
          }}
        >
          Undo
        </button>{' '}
        <button type="button" className={cardStyles.linkButton} onClick={() => nextAfterDismissal(dismissed.documentId, dismissed.messageId)}>
          Next finding
        </button>
      </div>
    );
  }
  if (marker === undefined || finding === null || result === undefined) return null;
  const { position, evidence } = finding;
  const verdict = marker.position?.verdict ?? 'deviation';
  const passage = evidence?.target.text ?? null;
  const decision = decisionFor(exceptions, result.playbook.file_name, position.id, passage);
  const accepted = decision.state === 'accepted';
  const color = verdict === 'fallback' ? COLORS.yellow : COLORS.red;
  const acceptReason = savedPathFor(marker.documentId) === null ? SAVE_TO_DECIDE : exceptions?.trusted === false ? REVIEW_EXCEPTIONS_FIRST : (passage ?? '').length > ACCEPT_LIMIT ? TOO_LONG_TO_ACCEPT : null;
  const acceptable = position.acceptable;
  const messageId = finding.entry.id;
  const findingId = evidence?.id ?? position.findingId;

  const onFieldKey = (event: ReactKeyboardEvent<HTMLInputElement>, text: string) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      setNoting(false);
      void acceptForContract(marker.documentId, { playbookFile: result.playbook.file_name, positionId: position.id, acceptedText: passage, note: text });
    }
  };

  return (
    <div ref={cardRef} className={styles.card} role="dialog" aria-label="Finding" data-testid="finding-card">
      <div className={styles.header}>
        <span className={cardStyles.dot} style={{ background: color }} />
        <span className={styles.verdict}>
          {VERDICT_LABELS[verdict]}
          {accepted ? ', accepted' : ''}
        </span>
        <Stepper index={index} total={findings.length} noun="finding" onPrev={() => step(-1)} onNext={() => step(1)} />
        <button type="button" className={styles.close} aria-label="Close" title="Close" onClick={closeCard}>
          ×
        </button>
      </div>
      <div className={styles.title}>{position.title}</div>
      {evidence?.section != null && <div className={cardStyles.muted}>In {evidence.section.title}</div>}
      {evidence !== null && <p>{evidence.reason}</p>}
      <div className={styles.rule}>
        <div>
          <span className={cardStyles.dot} style={{ background: COLORS.green }} /> Preferred: {position.preferred}
        </div>
        {acceptable.length === 1 && (
          <div>
            <span className={cardStyles.dot} style={{ background: COLORS.yellow }} /> Acceptable: {acceptable[0]}
          </div>
        )}
        {acceptable.length > 1 && (
          <div>
            <span className={cardStyles.dot} style={{ background: COLORS.yellow }} /> Acceptable:
            <ol>
              {(showAll ? acceptable : acceptable.slice(0, 3)).map((item, at) => (
                <li key={at}>{item}</li>
              ))}
            </ol>
            {acceptable.length > 3 && (
              <button type="button" className={cardStyles.linkButton} onClick={() => setShowAll(!showAll)}>
                {showAll ? 'Show less' : `Show all (${acceptable.length})`}
              </button>
            )}
          </div>
        )}
        {position.unacceptable !== null && (
          <div>
            <span className={cardStyles.dot} style={{ background: COLORS.red }} /> Unacceptable: {position.unacceptable}
          </div>
        )}
        {note !== null && <div>Note: {note}</div>}
        <button
          type="button"
          className={cardStyles.linkButton}
          disabled={!playbookThere}
          title={playbookThere ? `Open ${result.playbook.file_name} at this position` : PLAYBOOK_NOT_FOUND}
          onClick={() => {
            closeCard();
            useOpenFilesStore.getState().openFile(result.playbook.path);
            useDocumentsStore.getState().selectDocumentAt(result.playbook.path, scrollTarget({ kind: 'section', section: position.id }));
          }}
        >
          Open in playbook
        </button>
        {ruleFailed && <div className={cardStyles.muted}>Playbook changed since this check.</div>}
      </div>
      {decision.state === 'accepted' && (
        <div>
          Accepted for this contract on {decision.exception.date ?? ''}.{decision.exception.note ? ` ${decision.exception.note}` : ''}{' '}
          <button type="button" className={cardStyles.linkButton} onClick={() => void undoException(marker.documentId, decision.exception)}>
            Undo
          </button>
        </div>
      )}
      {decision.state === 'accepted_other_wording' && <div>{OTHER_WORDING}</div>}
      {decision.state === 'open' && decision.flag === 'unconfirmed' && <div>{NOT_APPLIED_EXCEPTIONS}</div>}
      {decision.state === 'open' && decision.flag === 'other_document' && <div>{OTHER_DOCUMENT}</div>}
      {noting && <NoteInput onKey={onFieldKey} onAccept={(text) => { setNoting(false); void acceptForContract(marker.documentId, { playbookFile: result.playbook.file_name, positionId: position.id, acceptedText: passage, note: text }); }} />}
      <div className={cardStyles.actions}>
        {(verdict === 'deviation' || verdict === 'fallback') && evidence !== null && (
          <button
            type="button"
            className={cardStyles.action}
            onClick={() => {
              closeCard();
              openCandidatesForMarkers(view, marker.documentId, [marker.id]);
            }}
          >
            Fix
          </button>
        )}
        {verdict === 'deviation' && !accepted && !noting && (
          <button
            type="button"
            className={cardStyles.action}
            disabled={acceptReason !== null}
            title={acceptReason ?? 'Keep this wording for this contract; the finding stays in the result'}
            onClick={() => setNoting(true)}
          >
            Accept for this contract
          </button>
        )}
        <button
          type="button"
          className={cardStyles.action}
          onClick={() => {
            dismissFinding(marker.documentId, messageId, findingId);
            setDismissed({ id: findingId, documentId: marker.documentId, messageId });
          }}
        >
          Dismiss
        </button>
      </div>
    </div>
  );
}

function NoteInput({ onKey, onAccept }: { readonly onKey: (event: ReactKeyboardEvent<HTMLInputElement>, text: string) => void; readonly onAccept: (text: string) => void }) {
  const [text, setText] = useState('');
  return (
    <div className={styles.noteField}>
      <input
        autoFocus
        aria-label="Note for this decision"
        placeholder="Note (optional), for example: client agreed by e-mail"
        maxLength={500}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => onKey(event, text)}
      />
      <button type="button" className={cardStyles.action} onClick={() => onAccept(text)}>
        Accept
      </button>
    </div>
  );
}
