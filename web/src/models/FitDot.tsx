import type { Compat } from '../stores/modelsRecords';
import { fitTooltip } from './modelsRules';
import styles from './ModelsSection.module.css';

/** The memory-fit dot of a downloadable file; grey when the fit is unknown. */
export function FitDot({ compat }: { readonly compat: Compat | null }) {
  return <span className={styles.dot} data-badge={compat?.badge ?? 'unknown'} title={compat === null ? undefined : fitTooltip(compat)} data-testid="fit-dot" />;
}
