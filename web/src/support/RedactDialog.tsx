// "Redact screenshot": the user draws black rectangles over the image; Apply burns them in.

import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { Modal } from '../components/Modal';
import { applyRedaction, finishRect, type Rect } from './screenshots';
import { modifierName } from './modifierName';
import { useSupportDraft, type Screenshot } from './supportDraftStore';
import styles from './Support.module.css';

export function RedactDialog({ shot, onClose }: { readonly shot: Screenshot; readonly onClose: () => void }) {
  const [rects, setRects] = useState<readonly Rect[]>([]);
  const [drawing, setDrawing] = useState<{ start: { x: number; y: number }; end: { x: number; y: number } } | null>(null);
  const [applying, setApplying] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const image = useRef<HTMLImageElement>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && !event.shiftKey && event.key.toLowerCase() === 'z') {
        event.preventDefault();
        setRects((current) => current.slice(0, -1));
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Pointer positions in image pixels.
  const ratio = () => {
    const element = image.current;
    const box = element?.getBoundingClientRect();
    return box && box.width > 0 && box.height > 0 ? { box, x: shot.width / box.width, y: shot.height / box.height } : null;
  };
  const toImage = (event: PointerEvent) => {
    const scale = ratio();
    return scale === null ? null : { x: (event.clientX - scale.box.left) * scale.x, y: (event.clientY - scale.box.top) * scale.y };
  };

  const onDown = (event: PointerEvent<HTMLDivElement>) => {
    const point = toImage(event);
    if (point === null) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    setDrawing({ start: point, end: point });
  };
  const onMove = (event: PointerEvent<HTMLDivElement>) => {
    const point = toImage(event);
    if (drawing !== null && point !== null) setDrawing({ ...drawing, end: point });
  };
  const onUp = (event: PointerEvent<HTMLDivElement>) => {
    const point = toImage(event) ?? drawing?.end;
    if (drawing !== null && point) {
      const rect = finishRect(drawing.start, point, shot.width, shot.height);
      if (rect !== null) setRects((current) => [...current, rect]);
    }
    setDrawing(null);
  };

  const apply = async () => {
    setApplying(true);
    setError(null);
    try {
      const redacted = await applyRedaction(shot, rects);
      useSupportDraft.getState().replaceImage(shot.id, redacted);
      onClose();
    } catch (failure) {
      setError(failure instanceof Error && failure.message !== '' ? failure.message : 'Could not apply the redaction.');
    } finally {
      setApplying(false);
    }
  };

  const scale = ratio();
  const shown = (rect: Rect) =>
    scale === null ? {} : { left: rect.x / scale.x, top: rect.y / scale.y, width: rect.width / scale.x, height: rect.height / scale.y };
  const live = drawing === null ? null : finishRect(drawing.start, drawing.end, shot.width, shot.height);
  return (
    <Modal isOpen onClose={onClose} title="Redact screenshot" size="wide">
      <p className={styles.hint}>
        {`Drag to draw a black rectangle over anything private. Apply burns the rectangles into the image; this cannot be undone afterwards. ${modifierName()}+Z removes the last rectangle.`}
      </p>
      <div className={styles.stage} data-testid="redact-stage" onPointerDown={onDown} onPointerMove={onMove} onPointerUp={onUp} onPointerCancel={() => setDrawing(null)}>
        <img ref={image} src={shot.objectUrl} alt="Screenshot to redact" draggable={false} />
        {[...rects, ...(live !== null ? [live] : [])].map((rect, index) => (
          <div key={index} className={styles.redactBox} style={shown(rect)} />
        ))}
      </div>
      <div className={styles.actions}>
        <button type="button" className={styles.button} disabled={rects.length === 0} onClick={() => setRects((current) => current.slice(0, -1))}>
          Undo
        </button>
        <span className={styles.hint}>{rects.length === 0 ? 'No rectangles yet' : `${rects.length}${rects.length === 1 ? ' rectangle' : ' rectangles'}`}</span>
        {error !== null && <span className={styles.error}>{error}</span>}
        <button type="button" className={styles.button} onClick={onClose}>
          Cancel
        </button>
        <button type="button" className={styles.primary} disabled={rects.length === 0 || applying} onClick={() => void apply()}>
          {applying ? 'Applying' : 'Apply'}
        </button>
      </div>
    </Modal>
  );
}
