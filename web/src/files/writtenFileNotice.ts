// The confirmation after the page wrote a file the user asked for (an export, a filled document):
// it names the whole path and offers to show the file in the file manager.

import { toast } from 'sonner';
import { errorText } from '../ipc/answer';
import { revealInFinder } from '../ipc/files';
import { REVEAL_ACTION_LABEL, REVEAL_FAILED_TEXT } from './platform';

/** "Exported to /path" or "Created /path". */
export const writtenFileText = (kind: 'exported' | 'created', path: string): string => (kind === 'exported' ? `Exported to ${path}` : `Created ${path}`);

export function announceWrittenFile(kind: 'exported' | 'created', path: string): void {
  toast.success(writtenFileText(kind, path), {
    action: {
      label: REVEAL_ACTION_LABEL,
      onClick: () => void revealInFinder(path).catch((error: unknown) => toast.error(REVEAL_FAILED_TEXT, { description: errorText(error) })),
    },
  });
}
