// The left panel: the Explorer with the workspace folders and the open documents.

import { Explorer } from '../explorer/api';

export interface SidebarProps {
  /** Raised when files dropped on the window changed the workspace. */
  readonly refreshCounter?: number;
  /** A root added by a drop on the window: its section opens. */
  readonly newRoot?: string | null;
}

export function Sidebar({ refreshCounter = 0, newRoot = null }: SidebarProps) {
  return <Explorer refreshCounter={refreshCounter} newRoot={newRoot} />;
}
