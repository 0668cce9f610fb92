import styles from './Small.module.css';

export interface StepperProps {
  readonly index: number;
  readonly total: number;
  readonly onPrev: () => void;
  readonly onNext: () => void;
  readonly noun: string;
}

/** "‹ 2 / 5 ›"; not shown for fewer than two steps or a position outside them. */
export function Stepper({ index, total, onPrev, onNext, noun }: StepperProps) {
  if (total < 2 || index < 0 || index >= total) return null;
  return (
    <div className={styles.stepper}>
      <button type="button" className={styles.stepButton} title={`Previous ${noun}`} aria-label={`Previous ${noun}`} onClick={onPrev}>
        ‹
      </button>
      <span className={styles.stepPosition}>
        {index + 1} / {total}
      </span>
      <button type="button" className={styles.stepButton} title={`Next ${noun}`} aria-label={`Next ${noun}`} onClick={onNext}>
        ›
      </button>
    </div>
  );
}
