// The document whose chat the panel shows: the selected tab's path, its session document id (null
// while it is being found) and its title. The App root keeps it current.

import { create } from 'zustand';

export interface ChatTarget {
  readonly path: string | null;
  readonly documentId: string | null;
  readonly title: string | null;
}

export const useChatTarget = create<ChatTarget & { set(target: ChatTarget): void }>()((set) => ({
  path: null,
  documentId: null,
  title: null,
  set: (target) => set(target),
}));

export const chatTarget = (): ChatTarget => {
  const { path, documentId, title } = useChatTarget.getState();
  return { path, documentId, title };
};
