import { ProgressBar } from '../components/ProgressBar';
import type { DownloadProgress } from '../stores/modelsRecords';
import { progressLabel } from './modelSizes';
import styles from './ModelsSection.module.css';

export interface DownloadProgressViewProps {
  readonly progress: DownloadProgress;
  /** The model's name, or the quant: what the bar and the cancel button are about. */
  readonly name: string;
  readonly onCancel: () => void;
}

/** A running download: its label, its bar, and the cancel button that keeps the partial file. */
export function DownloadProgressView({ progress, name, onCancel }: DownloadProgressViewProps) {
  return (
    <span className={styles.progress}>
      <span>{progressLabel(progress)}</span>
      <ProgressBar value={progress.total > 0 ? progress.downloaded / progress.total : null} aria-label={`Downloading ${name}`} />
      <button type="button" className={styles.linkButton} title="Cancel download (keeps the partial file for resume)" aria-label={`Cancel downloading ${name}`} onClick={onCancel}>
        ✕
      </button>
    </span>
  );
}
