// The chips above the chat input that sum up the document's assessments and annotations; each opens
// a panel that lists them by group, steps through them, jumps to them and removes them.

import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { useDocumentMarkers, useMarkersStore, type Marker, jumpToMarker, isDocumentLevel, STATUS_COLORS } from '../../markers/api';
import { Stepper } from '../../components/Stepper';
import { shownEditorFor } from '../../stagedEdits/api';
import { getActiveEditor } from '../../stores/activeEditor';
import { annotationGroups, assessmentGroups, flatOrder, type OverviewGroup } from './overviewGroups';
import { deleteAllAnnotations, hideAssessments, removeMarker, saveNote } from './overviewActions';
import { clearFindingFocus, useFindingFocusStore } from './findingFocusStore';
import { openCard } from '../findingCard/findings';
import { clippingBounds, horizontalShift } from './panelPlacement';
import styles from './Highlights.module.css';

const ARM_MS = 3000;

const afterTwoFrames = (then: () => void) => requestAnimationFrame(() => requestAnimationFrame(then));

/** Jumps to the marker, then hands it to the editor's click dispatch two frames later. */
function fixMarker(documentId: string, markerId: string): void {
  jumpToMarker(markerId);
  afterTwoFrames(() => {
    if (shownEditorFor(documentId) !== null) getActiveEditor()?.openAiAction(markerId);
  });
}

/** Jumps to the marker; a playbook finding also gets its card, once the editor has scrolled. */
function jumpTo(documentId: string, marker: Marker): void {
  if (!jumpToMarker(marker.id) || marker.position === undefined) return;
  afterTwoFrames(() => {
    const view = shownEditorFor(documentId);
    if (view !== null) openCard(marker.id, view);
  });
}

/** Lights the marker in the editor that shows the document (null puts it out). */
function hoverMarker(documentId: string, markerId: string | null): void {
  if (shownEditorFor(documentId) !== null) getActiveEditor()?.setHoveredMarker(markerId);
}

/** The panel's sideways shift that keeps it inside its column, kept current as the window resizes. */
function usePanelShift(panel: RefObject<HTMLDivElement | null>): number {
  const [shift, setShift] = useState(0);
  const current = useRef(0);
  useLayoutEffect(() => {
    const place = () => {
      const element = panel.current;
      if (element === null) return;
      const rect = element.getBoundingClientRect();
      const next = horizontalShift({ left: rect.left - current.current, right: rect.right - current.current }, clippingBounds(element));
      current.current = next;
      setShift(next);
    };
    place();
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [panel]);
  return shift;
}

function itemLabel(marker: Marker): string {
  if (marker.target.type === 'document') return marker.target.label;
  if (marker.comment.trim() !== '') return marker.comment;
  if (marker.target.type === 'pattern' && marker.target.text !== '') return marker.target.text;
  return marker.semantics === 'assessment' ? (marker.status ?? '') : 'Highlighted';
}

function NoteEdit({ marker, onDone }: { readonly marker: Marker; readonly onDone: () => void }) {
  const [text, setText] = useState(marker.comment);
  const changed = text.trim() !== marker.comment.trim();
  const save = () => {
    if (changed) saveNote(marker, text.trim());
    onDone();
  };
  return (
    <div className={styles.noteEdit}>
      <textarea
        autoFocus
        rows={2}
        aria-label="Note"
        placeholder="Add a note…"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.stopPropagation();
            onDone();
          } else if (event.key === 'Enter' && !event.shiftKey) {
            event.preventDefault();
            if (changed) save();
          }
        }}
      />
      <button type="button" className={styles.headerButton} onClick={onDone}>
        Cancel
      </button>
      <button type="button" className={styles.headerButton} disabled={!changed} onClick={save}>
        Save
      </button>
    </div>
  );
}

function DeleteAll({ onConfirm }: { readonly onConfirm: () => void }) {
  const [armed, setArmed] = useState(false);
  useEffect(() => {
    if (!armed) return undefined;
    const timer = setTimeout(() => setArmed(false), ARM_MS);
    return () => clearTimeout(timer);
  }, [armed]);
  return (
    <button type="button" className={styles.headerButton} title={armed ? 'Click again to confirm' : undefined} onClick={() => (armed ? onConfirm() : setArmed(true))}>
      {armed ? 'Delete all?' : 'Delete all'}
    </button>
  );
}

function Panel({ title, semantics, documentId, groups, initial, onClose }: { readonly title: string; readonly semantics: Marker['semantics']; readonly documentId: string; readonly groups: readonly OverviewGroup[]; readonly initial: string | null; readonly onClose: () => void }) {
  const order = flatOrder(groups);
  const [at, setAt] = useState(() => Math.max(0, order.findIndex((marker) => marker.id === initial)));
  const panel = useRef<HTMLDivElement | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const move = (delta: number) => order.length > 0 && setAt((current) => (current + delta + order.length) % order.length);
  const shift = usePanelShift(panel);
  const jump = (marker: Marker) => {
    setAt(order.indexOf(marker));
    if (isDocumentLevel(marker)) return;
    jumpTo(documentId, marker);
    if (marker.position !== undefined && marker.resolvedRange !== undefined) onClose();
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (editing !== null) return;
      if (event.key === 'Escape') onClose();
      else if (event.key === 'ArrowDown' || event.key === 'ArrowRight') move(1);
      else if (event.key === 'ArrowUp' || event.key === 'ArrowLeft') move(-1);
    };
    const onDown = (event: MouseEvent) => {
      if (panel.current !== null && !panel.current.contains(event.target as Node)) onClose();
    };
    const target = panel.current;
    target?.addEventListener('keydown', onKey);
    const timer = setTimeout(() => document.addEventListener('mousedown', onDown));
    return () => {
      target?.removeEventListener('keydown', onKey);
      clearTimeout(timer);
      document.removeEventListener('mousedown', onDown);
    };
  });

  return (
    <div ref={panel} role="dialog" aria-label={title} className={styles.panel} tabIndex={-1} style={shift !== 0 ? { transform: `translateX(${shift}px)` } : undefined}>
      <div className={styles.panelHeader}>
        <strong>{title}</strong>
        <Stepper index={at} total={order.length} noun="finding" onPrev={() => move(-1)} onNext={() => move(1)} />
        {semantics === 'assessment' ? (
          <button type="button" className={styles.headerButton} onClick={() => { hideAssessments(documentId); onClose(); }}>
            Hide highlights
          </button>
        ) : (
          <DeleteAll onConfirm={() => { deleteAllAnnotations(documentId); onClose(); }} />
        )}
      </div>
      {groups.length === 0 && <p>Nothing to show</p>}
      {groups.map((group) => (
        <div key={group.key} data-group={group.key}>
          <div className={styles.groupHead}>
            <span className={semantics === 'assessment' ? styles.circle : styles.square} style={{ background: group.color }} /> {group.label} ({group.markers.length})
          </div>
          {group.markers.map((marker) => {
            const label = itemLabel(marker);
            const ranged = marker.resolvedRange !== undefined;
            return (
              <div
                key={marker.id}
                className={styles.item}
                onMouseEnter={ranged ? () => hoverMarker(documentId, marker.id) : undefined}
                onMouseLeave={ranged ? () => hoverMarker(documentId, null) : undefined}
              >
                {marker.target.type === 'document' ? (
                  <button type="button" className={styles.itemButton} title={`${label}. Not found in the document.`} aria-label={`Not in document: ${label}`} onClick={() => jump(marker)}>
                    {label}
                    <div className={styles.muted}>Not found in the document.</div>
                  </button>
                ) : ranged ? (
                  <button type="button" className={styles.itemButton} title={label} aria-label={`Jump to: ${label}`} onClick={() => jump(marker)}>
                    {label}
                    {marker.category !== undefined && <span className={styles.muted}> {marker.category}</span>}
                  </button>
                ) : (
                  <button type="button" className={styles.itemButton} disabled title={`${label}: not found in the current text`} aria-label={`Not found in the current text: ${label}`}>
                    ⚠ {label}
                  </button>
                )}
                {ranged && (
                  <button
                    type="button"
                    className={styles.remove}
                    style={{ color: group.color }}
                    title={semantics === 'assessment' ? 'Suggest a fix' : 'AI rewrite'}
                    aria-label={semantics === 'assessment' ? 'Suggest a fix' : 'AI rewrite'}
                    onClick={() => {
                      onClose();
                      fixMarker(documentId, marker.id);
                    }}
                  >
                    ✦
                  </button>
                )}
                {semantics === 'annotation' && (
                  <button type="button" className={styles.remove} title={marker.comment.trim() === '' ? 'Add note' : 'Edit note'} aria-label={marker.comment.trim() === '' ? 'Add note' : 'Edit note'} onClick={() => setEditing(marker.id)}>
                    ✎
                  </button>
                )}
                <button type="button" className={styles.remove} title="Remove" aria-label="Remove finding" onClick={() => removeMarker(marker)}>
                  ×
                </button>
                {editing === marker.id && <NoteEdit marker={marker} onDone={() => setEditing(null)} />}
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

function Chip({ semantics, documentId, markers }: { readonly semantics: Marker['semantics']; readonly documentId: string; readonly markers: readonly Marker[] }) {
  const [open, setOpen] = useState(false);
  const [initial, setInitial] = useState<string | null>(null);
  const request = useFindingFocusStore((state) => state.request);
  const lastOpened = useFindingFocusStore((state) => state.lastOpened[documentId]);
  const overall = useMarkersStore((state) => (semantics === 'assessment' ? state.summaries[documentId]?.overall : undefined));
  const groups = semantics === 'assessment' ? assessmentGroups(markers) : annotationGroups(markers);
  const listed = groups.reduce((sum, group) => sum + group.markers.length, 0);

  // A focus request for a listed marker of this document opens the assessments panel at it.
  useEffect(() => {
    if (semantics !== 'assessment' || request === null || request.documentId !== documentId) return;
    if (!groups.some((group) => group.markers.some((marker) => marker.id === request.markerId))) return;
    clearFindingFocus();
    setInitial(request.markerId);
    setOpen(true);
  }, [request, semantics, documentId, groups]);

  // A finding card opened in the editor takes the place of the assessments panel.
  const openedSeq = lastOpened?.seq;
  useEffect(() => {
    if (semantics === 'assessment' && openedSeq !== undefined) setOpen(false);
  }, [semantics, openedSeq]);

  const toggle = () => {
    // The assessments panel opens at the finding whose card was opened last.
    if (!open) setInitial(semantics === 'assessment' ? (lastOpened?.markerId ?? null) : null);
    setOpen(!open);
  };

  if (listed === 0) return null;
  const label = semantics === 'assessment' ? 'Assessments' : 'Annotations';
  return (
    <span className={styles.chipWrap}>
      <button
        type="button"
        className={styles.chip}
        data-status={overall}
        style={overall !== undefined ? { borderColor: STATUS_COLORS[overall], color: STATUS_COLORS[overall] } : undefined}
        title={`${listed} ${label.toLowerCase()} — click to review`}
        aria-haspopup="dialog"
        aria-expanded={open}
        onMouseDown={(event) => event.preventDefault()}
        onClick={toggle}
      >
        {groups.slice(0, 3).map((group) => (
          <span key={group.key} className={styles.bucket}>
            <span className={semantics === 'assessment' ? styles.circle : styles.square} style={{ background: group.color }} />
            {group.markers.length}
          </span>
        ))}
        {groups.length > 3 && <span>+{groups.length - 3}</span>}
        <span>{label}</span>
      </button>
      {open && <Panel title={label} semantics={semantics} documentId={documentId} groups={groups} initial={initial} onClose={() => { setOpen(false); setInitial(null); }} />}
    </span>
  );
}

export function HighlightsChips({ documentId }: { readonly documentId: string }) {
  const view = useDocumentMarkers(documentId);
  return (
    <>
      <Chip semantics="assessment" documentId={documentId} markers={view.assessments} />
      <Chip semantics="annotation" documentId={documentId} markers={view.annotations} />
    </>
  );
}
