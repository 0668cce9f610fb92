// The report's screenshots: add, open full size, redact, remove.

import { useRef, useState } from 'react';
import { Modal } from '../components/Modal';
import { addScreenshotFiles } from './addScreenshots';
import { RedactDialog } from './RedactDialog';
import { modifierName } from './modifierName';
import { kilobytes } from './supportReport';
import { useSupportDraft, type Screenshot } from './supportDraftStore';
import { SUPPORT_LIMITS } from './supportLimits';
import styles from './Support.module.css';

export function ScreenshotStrip({ disabled }: { readonly disabled: boolean }) {
  const images = useSupportDraft((state) => state.images);
  const chooser = useRef<HTMLInputElement>(null);
  const [viewed, setViewed] = useState<Screenshot | null>(null);
  const [redacting, setRedacting] = useState<Screenshot | null>(null);
  const full = images.length >= SUPPORT_LIMITS.maxImages;
  return (
    <div className={styles.field}>
      <div className={styles.stripHeader}>
        <span className={styles.label}>{`Screenshots ${images.length}/${SUPPORT_LIMITS.maxImages}`}</span>
        <button type="button" className={styles.button} disabled={disabled || full} title={full ? 'Remove a screenshot to add another' : undefined} onClick={() => chooser.current?.click()}>
          Add image
        </button>
        <input
          ref={chooser}
          type="file"
          hidden
          multiple
          accept={SUPPORT_LIMITS.imageTypes.join(',')}
          data-testid="support-file-input"
          onChange={(event) => {
            const files = [...(event.target.files ?? [])];
            event.target.value = '';
            void addScreenshotFiles(files);
          }}
        />
      </div>
      <span className={styles.hint}>{`Paste a screenshot with ${modifierName()}+V, or add an image. PNG, JPEG or WebP.`}</span>
      {images.length > 0 && (
        <>
          <ul className={styles.strip} aria-label="Attached screenshots">
            {images.map((image, index) => (
              <li key={image.id} className={styles.thumb}>
                <button type="button" className={styles.thumbButton} aria-label={`Open screenshot ${index + 1} at full size`} onClick={() => setViewed(image)}>
                  <img src={image.objectUrl} alt="" />
                </button>
                <span className={styles.hint}>{`${image.width} x ${image.height}, ${kilobytes(image.byteSize)} KB`}</span>
                <button type="button" className={styles.linkButton} disabled={disabled} onClick={() => setRedacting(image)}>
                  Redact
                </button>
                <button type="button" className={styles.linkButton} disabled={disabled} aria-label={`Remove screenshot ${index + 1}`} onClick={() => useSupportDraft.getState().removeImage(image.id)}>
                  Remove
                </button>
              </li>
            ))}
          </ul>
          <span className={styles.hint}>Check that a screenshot shows only what you want to share. Redact blacks out an area for good.</span>
        </>
      )}
      <Modal isOpen={viewed !== null} onClose={() => setViewed(null)} title="Screenshot" size="wide">
        {viewed !== null && <img className={styles.fullImage} src={viewed.objectUrl} alt="Attached screenshot at full size" />}
      </Modal>
      {redacting !== null && <RedactDialog shot={redacting} onClose={() => setRedacting(null)} />}
    </div>
  );
}
