// The chat's page-wide hooks: saves flushed when the window closes, chats moved with their document
// ids, the submit watcher, the review handler, and one sweep of unreferenced images at start.

import { registerCloseFlush } from '../stores/closeGuard';
import { registerSessionRekey } from '../stores/sessionRekey';
import { gcChatAttachments } from '../ipc/chatHistory';
import { chat } from './chatStore';
import { installSubmitWatcher } from './submit';
import { installReviewHandler } from './replies';

export function installChat(): () => void {
  const stops = [
    registerCloseFlush((reason) => chat.flushSaves(null, { keepalive: reason === 'unload' })),
    registerSessionRekey((fromId, toId) => chat.migrateDocument(fromId, toId)),
    installSubmitWatcher(),
    installReviewHandler(),
  ];
  gcChatAttachments([]).catch((error: unknown) => console.warn('[chatStore] attachment sweep failed:', error));
  return () => {
    for (const stop of stops) stop();
  };
}
