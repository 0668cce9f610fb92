// The agent's proposed edits and how the user's review of them ended.

import { CardHeader } from './CardHeader';
import type { EditReviewResultData, EditReviewStatus } from '../types';
import styles from '../Chat.module.css';

const ICONS: Readonly<Record<EditReviewStatus, string>> = { pending: 'hourglass', accepted: 'check', rejected: 'x', partial: 'repeat' };

export function editReviewLine(review: EditReviewResultData): string {
  const total = review.editCount;
  switch (review.status) {
    case 'pending':
      return `${total} ${total === 1 ? 'change' : 'changes'} pending review`;
    case 'accepted':
      return `Accepted ${review.acceptedCount ?? total}/${total} changes`;
    case 'rejected':
      return `Rejected ${review.rejectedCount ?? total}/${total} changes`;
    case 'partial':
      return `Accepted ${review.acceptedCount ?? 0}/${total}, rejected ${review.rejectedCount ?? 0}/${total} changes`;
  }
}

const first40 = (text: string) => Array.from(text).slice(0, 40).join('');

export function EditReviewCard({ review }: { readonly review: EditReviewResultData }) {
  return (
    <div className={styles.card} data-testid="edit-review-card">
      <CardHeader icon={ICONS[review.status]} title="Edit Review" />
      <p className={styles.cardLine}>{editReviewLine(review)}</p>
      {review.status === 'pending' && review.summary !== '' && <p className={styles.note}>{review.summary}</p>}
      {(review.rejectedDetails ?? []).map((detail, index) => (
        <p key={index} className={styles.note}>
          Rejected: &apos;{first40(detail.oldText)}&apos; → &apos;{first40(detail.newText)}&apos;
        </p>
      ))}
    </div>
  );
}
