// A message the user sent: its images (read through the cache), a note when they were not sent,
// and its text.

import { useEffect, useState } from 'react';
import { attachmentCache } from '../attachmentCache';
import { MarkdownView } from './MarkdownView';
import type { ChatAttachmentMeta, ChatEntry } from '../types';
import styles from '../Chat.module.css';

/** What the page told the agent for the user (a review's outcome): a system line, not the user's words. */
export function ReplyLine({ text }: { readonly text: string }) {
  return (
    <p className={styles.replyLine} data-testid="reply-line">
      {text}
    </p>
  );
}

export const IMAGES_OMITTED = 'Images were not sent on this turn: the local model does not support vision yet. They will be sent if you continue this conversation on Cloud.';
const MAX_IMAGE_RETRIES = 2;

const tooltipOf = (meta: ChatAttachmentMeta) => meta.name ?? `${meta.width} × ${meta.height} px`;

function AttachmentImage({ meta }: { readonly meta: ChatAttachmentMeta }) {
  const [url, setUrl] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let current = true;
    attachmentCache.get(meta).then(
      (found) => current && setUrl(found),
      () => current && setFailed(true),
    );
    return () => {
      current = false;
    };
  }, [meta, attempt]);
  if (failed) return <span className={styles.imageUnavailable}>{meta.name ?? 'image unavailable'}</span>;
  if (url === null) return <span className={styles.imagePlaceholder} style={{ aspectRatio: `${meta.width || 1} / ${meta.height || 1}` }} aria-hidden="true" />;
  return (
    <img
      className={styles.messageImage}
      src={url}
      loading="lazy"
      alt={meta.name ?? 'Attached image'}
      title={tooltipOf(meta)}
      onError={() => {
        attachmentCache.invalidate(meta.id);
        setUrl(null);
        if (attempt >= MAX_IMAGE_RETRIES) setFailed(true);
        else setAttempt(attempt + 1);
      }}
    />
  );
}

export function UserMessage({ entry }: { readonly entry: ChatEntry }) {
  const attachments = entry.attachments ?? [];
  return (
    <div className={styles.userBubble} data-selection-surface="accent">
      {attachments.length > 0 && (
        <div className={styles.imageRow}>
          {attachments.map((meta) => (
            <AttachmentImage key={meta.id} meta={meta} />
          ))}
        </div>
      )}
      {entry.attachmentsOmitted === true && <p className={styles.note}>{IMAGES_OMITTED}</p>}
      {entry.content !== undefined && entry.content !== '' && <MarkdownView text={entry.content} />}
    </div>
  );
}
