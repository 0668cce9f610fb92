// The omnibox's "/search <query>": the workspace search opens with the trimmed query (none when empty).

import { registerSlashCommand } from '../chat/api';
import { focusGlobalSearch } from './focusRequest';

/** Offers "/search" in the omnibox; the answer withdraws it. */
export function installSearchCommand(): () => void {
  return registerSlashCommand('search', (args) => focusGlobalSearch(args.trim() === '' ? undefined : args));
}
