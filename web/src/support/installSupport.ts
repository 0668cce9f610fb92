// Connects the support form to the chat's /feedback command and to the "Report" of a failed import;
// the answer disconnects it.

import { registerSlashCommand } from '../chat/api';
import { setImportErrorReport } from '../conversion/api';
import { openSupportForm } from './openSupportForm';
import { makeContext } from './supportContext';

export function installSupport(): () => void {
  const removeCommand = registerSlashCommand('feedback', () => openSupportForm({ context: makeContext('omnibox') }));
  const removeReport = setImportErrorReport(() => openSupportForm({ kind: 'problem', context: makeContext('import_error') }));
  return () => {
    removeCommand();
    removeReport();
  };
}

export const reportProblemFromMenu = (): void => openSupportForm({ kind: 'problem', context: makeContext('menu') });
export const suggestIdeaFromMenu = (): void => openSupportForm({ kind: 'idea', context: makeContext('menu') });
