// The review of a playbook before it is approved: what the model will see of each position (or, for a
// changed playbook, only the differences), the format errors that block approval, and "Approve and use"
// for exactly the inspected version.

import { useState } from 'react';
import { Modal } from '../../components/Modal';
import { playbooks } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import dialogStyles from '../../dialogs/Dialog.module.css';
import {
  diagnosticText,
  DOT_TITLES,
  FIELD_LABELS,
  HEADER_LABELS,
  positionCount,
  PRIORITY_LABELS,
  PRIVATE_HINTS,
  type FieldChange,
  type PlaybookInspection,
  type PlaybookPositionText,
} from './inspection';
import { wordDiff } from './wordDiff';
import styles from './PlaybookCheck.module.css';

export interface ReviewDialogProps {
  readonly inspection: PlaybookInspection;
  readonly onClose: () => void;
  readonly onApproved: () => void;
  /** Approving failed: the inspection is read again. */
  readonly onRefresh: () => void;
  readonly onOpenFile: () => void;
  readonly onHelp: (section: 'fileFormat' | 'privacy') => void;
}

const DOT_COLORS = { green: 'var(--signal-safe)', yellow: 'var(--signal-review)', red: 'var(--signal-risk)' } as const;

function valueText(value: unknown): string {
  if (value === null || value === undefined || value === '') return '(none)';
  if (typeof value === 'boolean') return value ? 'yes' : 'no';
  if (Array.isArray(value)) return value.length === 0 ? '(none)' : value.join('; ');
  return String(value);
}

function Change({ label, oldValue, newValue }: { readonly label: string; readonly oldValue: unknown; readonly newValue: unknown }) {
  if (typeof oldValue === 'string' && typeof newValue === 'string' && oldValue !== '' && newValue !== '') {
    const diff = wordDiff(oldValue, newValue);
    return (
      <div className={styles.field}>
        <span className={styles.fieldLabel}>{label}</span>
        <span>
          {diff.before}
          {diff.removed !== '' && <del className={styles.removed}>{diff.removed}</del>}
          {diff.added !== '' && <ins className={styles.added}>{diff.added}</ins>}
          {diff.after}
        </span>
      </div>
    );
  }
  return (
    <div className={styles.field}>
      <span className={styles.fieldLabel}>{label}</span>
      <span>
        <del className={styles.removed}>{valueText(oldValue)}</del>
        <br />
        <ins className={styles.added}>{valueText(newValue)}</ins>
      </span>
    </div>
  );
}

function Field({ name, value, dot }: { readonly name: string; readonly value: unknown; readonly dot?: keyof typeof DOT_COLORS }) {
  const list = Array.isArray(value) && value.length > 1 ? (value as string[]) : null;
  return (
    <div className={styles.field}>
      <span className={styles.fieldLabel}>
        {dot !== undefined && <span className={styles.dot} style={{ background: DOT_COLORS[dot] }} title={DOT_TITLES[dot]} />}
        {FIELD_LABELS[name]}
        {PRIVATE_HINTS[name] !== undefined && <span className={styles.muted}> ({PRIVATE_HINTS[name]})</span>}
      </span>
      {list !== null ? (
        <ul>
          {list.map((item, index) => (
            <li key={index}>{item}</li>
          ))}
        </ul>
      ) : (
        <span>{valueText(value)}</span>
      )}
    </div>
  );
}

function PositionHead({ number, position }: { readonly number: number; readonly position: Pick<PlaybookPositionText, 'title' | 'required' | 'priority' | 'id'> }) {
  return (
    <div>
      <strong>
        {number}. {position.title}
      </strong>{' '}
      <span className={styles.muted}>
        #{position.id} · {position.required ? 'Required' : 'Optional'}
        {position.priority !== undefined ? ` · ${PRIORITY_LABELS[position.priority]} priority` : ''}
      </span>
    </div>
  );
}

function PositionFields({ position }: { readonly position: PlaybookPositionText }) {
  return (
    <>
      <Field name="preferred" value={position.preferred} dot="green" />
      <Field name="acceptable" value={position.acceptable} dot="yellow" />
      <Field name="unacceptable" value={position.unacceptable} dot="red" />
      <Field name="model_wording" value={position.model_wording} />
      <Field name="note" value={position.note} />
      <Field name="source" value={position.source} />
    </>
  );
}

const fieldChanges = (changes: readonly FieldChange[]) => changes.map((change) => <Change key={change.field} label={FIELD_LABELS[change.field] ?? change.field} oldValue={change.old} newValue={change.new} />);

export function ReviewDialog({ inspection, onClose, onApproved, onRefresh, onOpenFile, onHelp }: ReviewDialogProps) {
  const [approving, setApproving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const { playbook, diff } = inspection;
  const diffMode = inspection.trust.state === 'changed' && diff !== null;
  const hasErrors = playbook.errors.length > 0;
  const numberOf = (id: string) => playbook.positions.findIndex((position) => position.id === id) + 1;

  const approve = async () => {
    setApproving(true);
    try {
      await playbooks.approve(inspection.path, inspection.hash);
      onApproved();
    } catch (failure) {
      setError(errorText(failure));
      onRefresh();
    } finally {
      setApproving(false);
    }
  };

  return (
    <Modal isOpen onClose={onClose} size="wide" title={diffMode ? 'Review changes' : 'Review playbook'}>
      <div title={inspection.path}>
        {inspection.file_name} · {positionCount(playbook.positions.length)}
      </div>
      <h3>{playbook.name}</h3>
      {!diffMode && (
        <>
          {playbook.description !== '' && <p>{playbook.description}</p>}
          {(Object.keys(HEADER_LABELS) as (keyof typeof HEADER_LABELS)[])
            .filter((key) => playbook.header[key] !== null && playbook.header[key] !== '')
            .map((key) => (
              <Field key={key} name={key} value={playbook.header[key]} />
            ))}
        </>
      )}
      {hasErrors && (
        <section className={styles.errors} aria-label="Fix these in the file before approving">
          <h4>Fix these in the file before approving</h4>
          <ul>
            {playbook.errors.map((item, index) => (
              <li key={index}>{diagnosticText(item, playbook.positions)}</li>
            ))}
          </ul>
          <button type="button" className={styles.link} onClick={() => onHelp('fileFormat')}>
            How a playbook is written
          </button>
        </section>
      )}
      <p className={styles.muted}>{diffMode ? 'Changed since you approved it. Only the differences are shown.' : 'During a check the model sees only Preferred, Acceptable and Unacceptable.'}</p>
      {diffMode && diff !== null ? (
        <div>
          {diff.name !== null && <Change label="Name" oldValue={diff.name.old} newValue={diff.name.new} />}
          {diff.description !== null && <Change label="Description" oldValue={diff.description.old} newValue={diff.description.new} />}
          {fieldChanges(diff.header)}
          {diff.changed.length > 0 && <h4>Changed</h4>}
          {diff.changed.map((change) => {
            const position = playbook.positions.find((item) => item.id === change.id);
            return (
              <div key={change.id} className={styles.position}>
                {position !== undefined ? <PositionHead number={numberOf(change.id)} position={position} /> : <strong>{change.title}</strong>}
                {fieldChanges(change.fields)}
              </div>
            );
          })}
          {diff.added.length > 0 && <h4>New</h4>}
          {diff.added.map((added) => {
            const position = playbook.positions.find((item) => item.id === added.id);
            return position === undefined ? null : (
              <div key={added.id} className={styles.position}>
                <PositionHead number={numberOf(added.id)} position={position} />
                <PositionFields position={position} />
              </div>
            );
          })}
          {diff.removed.length > 0 && <h4>Removed</h4>}
          {diff.removed.map((removed) => (
            <div key={removed.id} className={styles.position}>
              <strong>
                {removed.index}. {removed.title}
              </strong>
            </div>
          ))}
          {diff.moved.length > 0 && <h4>Moved</h4>}
          {diff.moved.map((moved) => (
            <div key={moved.id} className={styles.position}>
              <strong>{moved.title}</strong> Was position {moved.from}, now {moved.to}.
            </div>
          ))}
        </div>
      ) : (
        playbook.positions.map((position, index) => (
          <div key={position.id} className={styles.position}>
            <PositionHead number={index + 1} position={position} />
            <PositionFields position={position} />
          </div>
        ))
      )}
      {playbook.warnings.length > 0 && (
        <section aria-label="Skipped lines">
          <h4>Skipped lines</h4>
          <ul>
            {playbook.warnings.map((item, index) => (
              <li key={index}>{diagnosticText(item, playbook.positions)}</li>
            ))}
          </ul>
        </section>
      )}
      <footer>
        {error !== null ? (
          <p className={styles.errors}>{error}</p>
        ) : (
          <p className={styles.muted}>
            Ostrel checks contracts against exactly what you see here.{' '}
            <button type="button" className={styles.link} onClick={() => onHelp('privacy')}>
              What is sent to the model
            </button>
          </p>
        )}
        <div className={dialogStyles.actions}>
          <button type="button" className={dialogStyles.secondary} onClick={onClose}>
            Cancel
          </button>
          <button type="button" className={dialogStyles.secondary} onClick={onOpenFile}>
            Open file
          </button>
          <button type="button" className={dialogStyles.primary} disabled={hasErrors || approving} onClick={() => void approve()}>
            Approve and use
          </button>
        </div>
      </footer>
    </Modal>
  );
}
