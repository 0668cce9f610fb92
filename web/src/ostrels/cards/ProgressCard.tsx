// A run's card while it goes, and when it failed: the progress line, or the error with Retry.

import { FailureDetail } from '../../components/FailureDetail';
import { Icon } from '../../components/Icon';
import { ReportProblemLink } from '../../support/api';
import { resolveOstrelIcon } from '../catalogue';
import { progressText } from './cardRules';
import { CardFrame, CardHeader } from './CardParts';
import { recipeName, type ResultCardProps } from './cardProps';
import styles from './Cards.module.css';

export function ProgressCard(props: ResultCardProps) {
  const { entry } = props;
  if (entry.source.type !== 'ostrel') return null;
  const progress = entry.executionProgress;
  const icon = resolveOstrelIcon(entry.source.ostrelIcon ?? entry.source.ostrelId);
  if (entry.status === 'error') {
    const message = typeof progress?.errorMessage === 'string' && progress.errorMessage !== '' ? progress.errorMessage : 'Execution failed';
    const detail = typeof progress?.errorDetail === 'string' ? progress.errorDetail : null;
    return (
      <CardFrame entry={entry}>
        <CardHeader entry={entry} icon={icon} title={recipeName(entry, '')} />
        <div className={[styles.row, styles.error].join(' ')} role="alert">
          <Icon name="alert-triangle" size={14} tint />
          <span>{message}</span>
        </div>
        <FailureDetail detail={detail} />
        <div className={styles.actions}>
          {progress?.errorType !== 'refused' && (
            <button type="button" className={styles.action} onClick={() => props.onAction('retry')}>
              Retry
            </button>
          )}
          <ReportProblemLink source="chat_error" />
        </div>
      </CardFrame>
    );
  }
  return (
    <CardFrame entry={entry}>
      <CardHeader entry={entry} icon={icon} title={recipeName(entry, '')} />
      <div className={styles.row} aria-live="polite">
        <span className={styles.spinner} />
        <span>{progressText(progress)}</span>
      </div>
    </CardFrame>
  );
}
