// The marker list at a point, the note editor above an annotation and the rewrite instruction below
// one. The popups' places come from the editor; these draw their content.

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Menu } from '../../components/Menu';
import { documentIdOf } from '../../editor/documentIdFacet';
import { markersStore, useMarkersStore } from '../markersStore';
import { displayColor, STATUS_LABELS, type Marker } from '../types';
import { closeInstructionInput, closeNoteEditor, handleMarkerClick, useMarkerUi } from './markerClicks';
import { setHoveredMarker } from './markerFields';
import { openFixCandidates } from './markerFixes';
import styles from './MarkerPopups.module.css';

function markerLabel(marker: Marker): string {
  if (marker.comment !== '') return marker.comment;
  if (marker.semantics === 'assessment') return marker.status !== undefined ? STATUS_LABELS[marker.status] : 'assessment';
  return 'Highlighted';
}

export function MarkerList() {
  const list = useMarkerUi((state) => state.list);
  const markers = useMarkersStore((state) => state.markers);
  const shown = (list?.markerIds ?? [])
    .map((id) => markers.get(id))
    .filter((marker): marker is Marker => marker !== undefined && marker.resolvedRange !== undefined)
    .sort((a, b) => a.resolvedRange!.from - b.resolvedRange!.from);
  const close = () => useMarkerUi.setState({ list: null });
  useEffect(() => {
    if (list !== null && (shown.length === 0 || !list.view.dom.isConnected)) close();
  });
  if (list === null || shown.length === 0) return null;
  return (
    <Menu position={{ x: list.x, y: list.y }} onClose={close} portal aria-label="Markers on this line">
      {shown.map((marker) => (
        <Menu.Item
          key={marker.id}
          onPointerEnter={() => setHoveredMarker(list.view, marker.id)}
          onClick={() => {
            close();
            handleMarkerClick({ markerIds: [marker.id] }, list.view);
          }}
        >
          <span className={styles.listItem}>
            <span className={styles.dot} style={{ background: displayColor(marker) }} />
            {markerLabel(marker)}
          </span>
        </Menu.Item>
      ))}
    </Menu>
  );
}

/** A text field that grows with its text; Enter without Shift submits. */
function GrowingField(props: { value: string; placeholder: string; onChange: (value: string) => void; onSubmit: () => void; onCancel: () => void }) {
  const ref = useRef<HTMLTextAreaElement | null>(null);
  useEffect(() => {
    const element = ref.current;
    if (element === null) return;
    element.style.height = 'auto';
    element.style.height = `${element.scrollHeight}px`;
  }, [props.value]);
  useEffect(() => ref.current?.focus(), []);
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      props.onSubmit();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      props.onCancel();
    }
  };
  return <textarea ref={ref} className={styles.field} rows={1} value={props.value} placeholder={props.placeholder} onChange={(event) => props.onChange(event.target.value)} onKeyDown={onKeyDown} />;
}

export function NoteEditor() {
  const note = useMarkerUi((state) => state.note);
  const marker = useMarkersStore((state) => (note === null ? undefined : state.markers.get(note.markerId)));
  const [text, setText] = useState(marker?.comment ?? '');
  if (note === null || marker === undefined) return null;
  const view = note.view;
  const save = () => {
    if (text.trim() !== marker.comment.trim()) markersStore.getState().updateMarkerComment(marker.id, text.trim());
    closeNoteEditor(view);
    view.focus();
  };
  return (
    <div role="dialog" aria-label="Edit annotation note" className={styles.popup}>
      <span className={styles.dot} style={{ background: marker.color }} />
      <GrowingField value={text} placeholder="Add a note…" onChange={setText} onSubmit={save} onCancel={() => closeNoteEditor(view)} />
      <div className={styles.buttons}>
        <button type="button" className={styles.button} onClick={() => closeNoteEditor(view)}>
          Cancel
        </button>
        <button type="button" className={`${styles.button} ${styles.primary}`} disabled={text.trim() === marker.comment.trim()} onClick={save}>
          Save
        </button>
      </div>
    </div>
  );
}

export function InstructionInput() {
  const instruction = useMarkerUi((state) => state.instruction);
  const [text, setText] = useState('');
  if (instruction === null) return null;
  const view = instruction.view;
  const submit = () => {
    if (text.trim() === '') return;
    const documentId = documentIdOf(view.state);
    closeInstructionInput(view);
    if (documentId !== null) openFixCandidates(view, documentId, [instruction.markerId], text);
  };
  return (
    <div role="dialog" aria-label="AI rewrite instruction" className={styles.popup}>
      <GrowingField value={text} placeholder="Describe the rewrite you want…" onChange={setText} onSubmit={submit} onCancel={() => closeInstructionInput(view)} />
      <div className={styles.buttons}>
        <button type="button" className={styles.button} onClick={() => closeInstructionInput(view)}>
          Cancel
        </button>
        <button type="button" className={`${styles.button} ${styles.primary}`} disabled={text.trim() === ''} onClick={submit}>
          Suggest
        </button>
      </div>
    </div>
  );
}
