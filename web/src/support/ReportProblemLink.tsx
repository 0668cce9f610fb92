// "Report this problem" under an error: opens the support form about it. The press does not reach
// the element around the link (a card or a row that reacts to clicks).

import type { MouseEvent } from 'react';
import { openSupportForm } from './openSupportForm';
import { makeContext, type ContextSource } from './supportContext';
import styles from './Support.module.css';

export interface ReportProblemLinkProps {
  readonly source: ContextSource;
  readonly message?: string;
}

/** Whether a download error offers the link: a cancelled download is no problem to report. */
export const offersReportLink = (message: string): boolean => !message.toLowerCase().includes('cancel');

export function ReportProblemLink({ source, message }: ReportProblemLinkProps) {
  const open = (event: MouseEvent) => {
    event.stopPropagation();
    openSupportForm({ kind: 'problem', context: makeContext(source, message) });
  };
  return (
    <button type="button" className={styles.linkButton} onClick={open}>
      Report this problem
    </button>
  );
}
