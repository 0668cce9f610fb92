import styles from './Small.module.css';

export interface ProgressBarProps {
  /** A fraction from 0 to 1 (clamped); absent while nothing is known yet. */
  readonly value?: number | null;
  readonly 'aria-label'?: string;
}

export function ProgressBar({ value, 'aria-label': label }: ProgressBarProps) {
  const fraction = value === undefined || value === null || Number.isNaN(value) ? null : Math.min(1, Math.max(0, value));
  const percent = fraction === null ? 0 : Math.round(fraction * 100);
  return (
    <div role="progressbar" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent} className={styles.progressTrack}>
      <div className={styles.progressFill} style={{ width: `${fraction === null ? 0 : fraction * 100}%` }} />
    </div>
  );
}
