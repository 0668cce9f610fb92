import { Modal } from '../components/Modal';
import { followLink } from '../documents/api';
import styles from './ModelsSection.module.css';

export interface LicenseDialogProps {
  readonly modelName: string;
  readonly license: string;
  readonly licenseUrl: string | null;
  readonly onClose: () => void;
}

/** A curated model's licence; the full text opens in the system browser through the link policy. */
export function LicenseDialog({ modelName, license, licenseUrl, onClose }: LicenseDialogProps) {
  return (
    <Modal isOpen onClose={onClose} title={modelName === '' ? 'License' : `${modelName} — License`}>
      <p>
        This model is distributed under the <strong>{license}</strong> license. You are responsible for complying with its terms when using the model.
      </p>
      {licenseUrl !== null && (
        <button type="button" className={styles.linkButton} onClick={() => void followLink(licenseUrl, null)}>
          Read the full license
        </button>
      )}
    </Modal>
  );
}
