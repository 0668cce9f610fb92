// The notice for a file the page cannot show, with a button that shows it in the file manager.

import { toast } from 'sonner';
import { Icon } from '../components/Icon';
import { isVirtualPath } from '../files/fileKinds';
import { REVEAL_ACTION_LABEL, REVEAL_FAILED_TEXT } from '../files/platform';
import { unsupportedFileNotice } from '../files/unsupportedNotice';
import { revealInFinder } from '../ipc/files';
import { errorText } from '../ipc/answer';
import styles from './Previews.module.css';

export interface UnsupportedViewProps {
  readonly filePath: string;
  readonly title?: string;
  readonly message?: string;
  readonly detail?: string;
}

export function UnsupportedView({ filePath, title, message, detail }: UnsupportedViewProps) {
  const notice = unsupportedFileNotice(filePath);
  const reveal = () =>
    void revealInFinder(filePath).catch((error: unknown) => toast.error(REVEAL_FAILED_TEXT, { description: errorText(error) }));
  return (
    <div className={styles.notice} data-testid="unsupported-file">
      <span className={styles.noticeIcon}>
        <Icon name="file" size={48} />
      </span>
      <div className={styles.noticeTitle}>{title ?? notice.title}</div>
      <div>{message ?? notice.message}</div>
      {detail !== undefined && detail !== '' && <div className={styles.detail}>{detail}</div>}
      {!isVirtualPath(filePath) && (
        <button type="button" className={styles.revealButton} onClick={reveal}>
          {REVEAL_ACTION_LABEL}
        </button>
      )}
    </div>
  );
}
