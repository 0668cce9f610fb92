// The "Playbook" section of the dialog: the list of playbooks with their inspection details, the
// keyboard moving between rows, rows inspected as they scroll into view, and the hints below.

import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { InspectionState } from './inspectionQueue';
import { positionCount, reviewHint, TRUST_LABELS, type PlaybookInspection } from './inspection';
import { sharedFileNames, type PlaybookEntry } from './playbookList';
import styles from './PlaybookCheck.module.css';

export const FIRST_ROWS_WITHOUT_OBSERVER = 8;

export interface PlaybookPickerProps {
  readonly entries: readonly PlaybookEntry[] | null;
  readonly inspections: Readonly<Record<string, InspectionState<PlaybookInspection>>>;
  readonly selected: string | null;
  readonly onSelect: (path: string) => void;
  readonly onVisible: (path: string) => void;
  readonly onBrowse: () => void;
  readonly onHelp: (section: 'howItWorks' | 'fileFormat') => void;
  readonly onTemplates: () => void;
  readonly onCustomize: (entry: PlaybookEntry) => void;
}

function rowText(entry: PlaybookEntry, state: InspectionState<PlaybookInspection> | undefined, shared: ReadonlySet<string>) {
  const inspection = state?.status === 'ready' ? state.inspection : null;
  const name = entry.library?.name ?? inspection?.playbook.name ?? entry.fileName;
  const details: string[] = [];
  if (name !== entry.fileName) details.push(shared.has(entry.fileName) ? entry.location : entry.fileName);
  else if (shared.has(entry.fileName)) details.push(entry.location);
  if (entry.library?.builtin === true) details.push('Built-in');
  if (state?.status === 'error') details.push(state.message);
  if (inspection !== null) {
    details.push(positionCount(inspection.playbook.positions.length), TRUST_LABELS[inspection.trust.state]);
    if (inspection.playbook.errors.length > 0) details.push('has errors');
  }
  return { name, details: details.join(' · ') };
}

export function PlaybookPicker({ entries, inspections, selected, onSelect, onVisible, onBrowse, onHelp, onTemplates, onCustomize }: PlaybookPickerProps) {
  const listRef = useRef<HTMLDivElement | null>(null);
  const visibleRef = useRef(onVisible);
  visibleRef.current = onVisible;

  // Rows are inspected as they scroll into view; without an observer, the first few.
  useEffect(() => {
    const list = listRef.current;
    if (list === null || entries === null) return undefined;
    const rows = [...list.querySelectorAll<HTMLElement>('[data-path]')];
    if (typeof IntersectionObserver === 'undefined') {
      for (const row of rows.slice(0, FIRST_ROWS_WITHOUT_OBSERVER)) visibleRef.current(row.dataset.path as string);
      return undefined;
    }
    const observer = new IntersectionObserver(
      (seen) => {
        for (const item of seen) if (item.isIntersecting) visibleRef.current((item.target as HTMLElement).dataset.path as string);
      },
      { root: list },
    );
    for (const row of rows) observer.observe(row);
    return () => observer.disconnect();
  }, [entries]);

  // On opening, the selected row (else the first) takes the focus unless a field of the dialog has it.
  useEffect(() => {
    const list = listRef.current;
    if (list === null || entries === null || entries.length === 0) return;
    const active = document.activeElement;
    if (active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement || active instanceof HTMLSelectElement) return;
    (list.querySelector<HTMLElement>('[aria-selected="true"]') ?? list.querySelector<HTMLElement>('[role="option"]'))?.focus();
  }, [entries]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (entries === null || (event.key !== 'ArrowDown' && event.key !== 'ArrowUp')) return;
    event.preventDefault();
    const index = entries.findIndex((entry) => entry.path === selected);
    const next = entries[Math.max(0, Math.min(entries.length - 1, index + (event.key === 'ArrowDown' ? 1 : -1)))];
    if (next === undefined) return;
    onSelect(next.path);
    listRef.current?.querySelector<HTMLElement>(`[data-path="${CSS.escape(next.path)}"]`)?.focus();
  };

  const shared = sharedFileNames(entries ?? []);
  const files = (entries ?? []).filter((entry) => entry.library === undefined);
  const library = (entries ?? []).filter((entry) => entry.library !== undefined);
  const chosen = entries?.find((entry) => entry.path === selected) ?? null;
  const chosenState = selected === null ? undefined : inspections[selected];
  const chosenInspection = chosenState?.status === 'ready' ? chosenState.inspection : null;

  const row = (entry: PlaybookEntry) => {
    const text = rowText(entry, inspections[entry.path], shared);
    return (
      <button
        key={entry.path}
        type="button"
        role="option"
        aria-selected={entry.path === selected}
        data-path={entry.path}
        className={styles.row}
        tabIndex={entry.path === selected ? 0 : -1}
        onClick={() => onSelect(entry.path)}
      >
        <div>{text.name}</div>
        {text.details !== '' && <div className={styles.rowDetails}>{text.details}</div>}
      </button>
    );
  };

  return (
    <section className={styles.section} aria-label="Playbook">
      <div className={styles.heading}>
        <span>Playbook</span>
        <button type="button" className={styles.link} onClick={() => onHelp('howItWorks')}>
          How it works
        </button>
        <button type="button" className={styles.link} onClick={onBrowse}>
          Browse…
        </button>
      </div>
      {entries === null && <p className={styles.muted}>Looking for playbooks…</p>}
      {entries !== null && entries.length === 0 && (
        <p className={styles.muted}>
          No playbooks yet. A playbook is a Markdown file ending in .playbook.md that lists your positions, one heading per position.{' '}
          <button type="button" className={styles.link} onClick={() => onHelp('fileFormat')}>
            Learn how to write a playbook
          </button>
          , or{' '}
          <button type="button" className={styles.link} onClick={onTemplates}>
            create one in Document Templates
          </button>
        </p>
      )}
      {entries !== null && entries.length > 0 && (
        <div ref={listRef} role="listbox" aria-label="Playbooks" className={styles.list} onKeyDown={onKeyDown}>
          {files.length > 0 && library.length > 0 ? (
            <>
              <div role="group" aria-label="Files">
                <div className={styles.group}>Files</div>
                {files.map(row)}
              </div>
              <div role="group" aria-label="Document Templates">
                <div className={styles.group}>Document Templates</div>
                {library.map(row)}
              </div>
            </>
          ) : library.length > 0 ? (
            <div role="group" aria-label="Document Templates">
              <div className={styles.group}>Document Templates</div>
              {library.map(row)}
            </div>
          ) : (
            files.map(row)
          )}
        </div>
      )}
      {chosenInspection !== null && chosenInspection.trust.state !== 'approved' && <p className={styles.hint}>{reviewHint(chosenInspection)}</p>}
      {chosen?.library !== undefined && (
        <p className={styles.hint}>
          {chosen.library.builtin ? 'A starting point to adapt, not legal advice. ' : 'In your Document Templates. '}
          <button type="button" className={styles.link} onClick={() => onCustomize(chosen)}>
            {chosen.library.builtin ? 'Customize' : 'Edit in Settings'}
          </button>
        </p>
      )}
    </section>
  );
}
