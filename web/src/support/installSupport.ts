// Connects the support form to the chat's /feedback command; the answer disconnects it.

import { registerSlashCommand } from '../chat/omnibox/runCommand';
import { openSupportForm } from './openSupportForm';
import { makeContext } from './supportContext';

export function installSupport(): () => void {
  return registerSlashCommand('feedback', () => openSupportForm({ context: makeContext('omnibox') }));
}

export const reportProblemFromMenu = (): void => openSupportForm({ kind: 'problem', context: makeContext('menu') });
export const suggestIdeaFromMenu = (): void => openSupportForm({ kind: 'idea', context: makeContext('menu') });
