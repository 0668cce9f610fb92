// What waits to be sent with the omnibox: the queued messages (while a turn runs), each removable,
// and the pending images of the next message.

import { Icon } from '../../components/Icon';
import { chat } from '../chatStore';
import { MAX_PENDING_ATTACHMENTS, type PendingAttachment, type QueuedChatMessage } from '../types';
import { queuePreview } from './recall';
import styles from '../Chat.module.css';

export function QueuedMessages({ documentId, queue }: { readonly documentId: string | null; readonly queue: readonly QueuedChatMessage[] }) {
  if (queue.length === 0) return null;
  return (
    <div className={styles.queue} aria-label="Queued messages">
      {queue.map((message, index) => (
        <span key={message.id} className={styles.queueBadge} title={message.content}>
          <span className={styles.queueNumber}>{index + 1}</span>
          {queuePreview(message.content)}
          <button type="button" aria-label="Remove from queue" title="Remove from queue" onClick={() => documentId !== null && chat.removeFromQueue(documentId, message.id)}>
            <Icon name="x" size={12} tint />
          </button>
        </span>
      ))}
    </div>
  );
}

export function PendingImages({ documentId, images }: { readonly documentId: string | null; readonly images: readonly PendingAttachment[] }) {
  if (images.length === 0 || documentId === null) return null;
  return (
    <div className={styles.pendingImages}>
      {images.map((image) => (
        <span key={image.id} className={styles.pendingImage} title={image.name ?? `${image.width} × ${image.height} px`}>
          <img src={image.objectUrl} alt={image.name ?? 'Attached image'} />
          <button type="button" aria-label="Remove image" title="Remove image" onClick={() => chat.removePendingAttachment(documentId, image.id)}>
            <Icon name="x" size={12} tint />
          </button>
        </span>
      ))}
      {images.length > 5 && (
        <span className={styles.imageCounter}>
          {images.length}/{MAX_PENDING_ATTACHMENTS}
        </span>
      )}
    </div>
  );
}
