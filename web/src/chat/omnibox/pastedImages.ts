// Pictures pasted into the omnibox become the message's pending images, each made ready to send
// (imagePrep.ts), up to the number a message takes; a paste without text is not written into the
// field.

import type { ClipboardEvent } from 'react';
import { toast } from 'sonner';
import { chat } from '../chatStore';
import { MAX_PENDING_ATTACHMENTS } from '../types';
import { ATTACHMENT_MIMES, prepareImage } from './imagePrep';

const LIMIT_REACHED = `Attachment limit reached: up to ${MAX_PENDING_ATTACHMENTS} images per message`;

export function attachPastedImages(documentId: string, event: ClipboardEvent<HTMLTextAreaElement>): void {
  const files = [...event.clipboardData.files].filter((file) => ATTACHMENT_MIMES.includes(file.type as never));
  if (files.length === 0) return;
  if (!event.clipboardData.types.includes('text/plain')) event.preventDefault();
  void (async () => {
    for (const file of files) {
      if (chat.getPendingAttachments(documentId).length >= MAX_PENDING_ATTACHMENTS) {
        toast.warning(LIMIT_REACHED);
        return;
      }
      try {
        const prepared = await prepareImage(file);
        if (!chat.addPendingAttachment(documentId, prepared)) {
          URL.revokeObjectURL(prepared.objectUrl);
          toast.warning(LIMIT_REACHED);
          return;
        }
      } catch (error) {
        toast.error(`Could not attach image: ${error instanceof Error ? error.message : String(error)}`);
      }
    }
  })();
}
