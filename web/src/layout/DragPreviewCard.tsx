import { Icon } from '../components/Icon';
import type { DragPreview } from './dragPreview';
import styles from './MainLayout.module.css';

/** The card that follows dragged files, 16 px right of and below the pointer. */
export function DragPreviewCard({ preview, x, y }: { readonly preview: DragPreview; readonly x: number; readonly y: number }) {
  return (
    <div className={styles.dragCard} style={{ left: x + 16, top: y + 16 }} data-testid="drag-preview">
      <Icon name={preview.icon} size={14} tint />
      <span>{preview.name}</span>
      {preview.action !== null && <span className={styles.dragAction}>{preview.action}</span>}
    </div>
  );
}
