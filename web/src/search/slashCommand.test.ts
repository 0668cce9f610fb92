// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { availableCommands, runSlashCommand } from '../chat/omnibox/runCommand';
import { FOCUS_GLOBAL_SEARCH_EVENT, type FocusSearchDetail } from './focusRequest';
import { installSearchCommand } from './slashCommand';

describe('the /search command', () => {
  let uninstall: (() => void) | null = null;
  afterEach(() => uninstall?.());

  it('is offered only once the search registers it, and opens the search with the trimmed query', () => {
    expect(availableCommands().map((command) => command.name)).not.toContain('search');
    uninstall = installSearchCommand();
    expect(availableCommands().map((command) => command.name)).toContain('search');
    const asked: FocusSearchDetail[] = [];
    const listener = (event: Event) => asked.push((event as CustomEvent<FocusSearchDetail>).detail);
    window.addEventListener(FOCUS_GLOBAL_SEARCH_EVENT, listener);
    runSlashCommand('search', '  rent due  ');
    runSlashCommand('search', '   ');
    window.removeEventListener(FOCUS_GLOBAL_SEARCH_EVENT, listener);
    expect(asked).toEqual([{ query: 'rent due' }, {}]);
  });
});
