// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { installFakeBackend } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useOstrelsUiStore, type OstrelItem } from '../catalogue';
import { OstrelExecutionProvider } from '../run';
import { QuickActionsBar } from './QuickActionsBar';
import { IDENTITY_CHANGED, PREPARE_FAILED, prepareDocument } from './prepareDocument';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const recipe = (id: string, extra: Partial<OstrelItem> = {}): OstrelItem => ({ id, name: id.toUpperCase(), description: `About ${id}`, output: { type: 'text' }, ...extra });
const placement = { enabled: true, items: [] as string[] };

function catalogue(items: readonly string[], maxVisible: number | null, recipes: readonly OstrelItem[]) {
  useOstrelsUiStore.setState({
    initialized: true,
    ostrelsLoaded: true,
    ostrelsLoading: false,
    settingsLoading: false,
    ostrels: new Map(recipes.map((item) => [item.id, item])),
    executingOstrels: {},
    settings: {
      quick_actions: { enabled: true, items: [...items], max_visible: maxVisible },
      selection_toolbar: placement,
      file_context_menu: placement,
      command_palette: { enabled: true, show_recent: true, recent_limit: 5 },
      shortcuts: {},
    } as never,
  });
}

const bar = () =>
  render(
    <OstrelExecutionProvider>
      <QuickActionsBar documentId="doc-q" />
    </OstrelExecutionProvider>,
  );

beforeEach(() => installFakeBackend({}));
afterEach(() => {
  cleanup();
  setIpcClient(null);
  vi.mocked(toast.error).mockClear();
  vi.mocked(toast.warning).mockClear();
});

describe('the quick actions bar', () => {
  it('shows the first max_visible recipes and the rest under More actions; a missing id and a broken recipe are told', () => {
    const broken = recipe('c', { broken_reasons: ['unknown variable "x"', 'no template'] });
    catalogue(['a', 'b', 'c', 'gone', 'd', 'e'], 3, [recipe('a'), recipe('b'), broken, recipe('d'), recipe('e')]);
    bar();
    const toolbar = screen.getByRole('toolbar', { name: 'Quick actions' });
    expect(within(toolbar).getAllByRole('button').map((button) => button.getAttribute('aria-label'))).toEqual(['Run A', 'Run B', 'Run C (broken)', 'More actions']);
    expect(screen.getByRole('button', { name: 'Run C (broken)' }).title).toBe('Broken: unknown variable "x"; no template');
    expect(screen.getByRole('button', { name: 'Run A' }).title).toBe('About a');
    expect(screen.getByTitle('Missing: gone')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'More actions' }));
    expect(within(screen.getByRole('menu', { name: 'More actions' })).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['D', 'E']);
  });

  it.each([
    ['no limit', null, 5],
    ['a limit above the count', 9, 5],
  ])('%s shows every recipe as a button', (_name, maxVisible, count) => {
    catalogue(['a', 'b', 'c', 'd', 'e'], maxVisible, ['a', 'b', 'c', 'd', 'e'].map((id) => recipe(id)));
    bar();
    expect(within(screen.getByRole('toolbar', { name: 'Quick actions' })).getAllByRole('button')).toHaveLength(count);
    expect(screen.queryByRole('button', { name: 'More actions' })).toBeNull();
  });

  it('disables every button while a recipe runs on the document and marks the running one busy', () => {
    catalogue(['a', 'b'], null, [recipe('a'), recipe('b')]);
    bar();
    act(() => useOstrelsUiStore.getState().setExecuting('doc-q', 'b'));
    const buttons = within(screen.getByRole('toolbar', { name: 'Quick actions' })).getAllByRole('button') as HTMLButtonElement[];
    expect(buttons.map((button) => button.disabled)).toEqual([true, true]);
    expect(buttons.map((button) => button.getAttribute('aria-busy'))).toEqual([null, 'true']);
  });

  it('tells an empty or disabled placement', () => {
    catalogue([], null, []);
    const { unmount } = bar();
    expect(screen.getByText('No quick actions configured')).toBeTruthy();
    unmount();
    useOstrelsUiStore.setState((state) => ({ settings: { ...state.settings!, quick_actions: { enabled: false, items: ['a'] } } }));
    bar();
    expect(screen.queryByTestId('quick-actions')).toBeNull();
  });

  it('offers Duplicate & Edit for a built-in and Edit Ostrel for a custom recipe on right-click', () => {
    catalogue(['a', 'b'], null, [recipe('a', { meta: { builtin: true } }), recipe('b', { broken_reasons: ['bad'] })]);
    bar();
    fireEvent.contextMenu(screen.getByRole('button', { name: 'Run A' }));
    expect(within(screen.getByRole('menu', { name: 'A actions' })).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Run', 'Duplicate & Edit', 'Edit Quick Actions']);
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.contextMenu(screen.getByRole('button', { name: 'Run B (broken)' }));
    const menu = screen.getByRole('menu', { name: 'B actions' });
    expect((within(menu).getByRole('menuitem', { name: 'Run' }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(menu).getByRole('menuitem', { name: 'Edit Ostrel' })).toBeTruthy();
  });
});

describe('preparing the document', () => {
  it.each([
    ['a draft is not committed', 'virtual://1-1', () => ({ id: 'x' }), true, null],
    ['the id is kept', '/docs/a.md', () => ({ id: 'doc-q', diskIdChanged: false }), true, null],
    ['another id was on disk', '/docs/a.md', () => ({ id: 'doc-other', diskIdChanged: true }), false, IDENTITY_CHANGED],
    ['the commit fails', '/docs/a.md', () => { throw new Error('read-only file'); }, false, PREPARE_FAILED],
  ])('%s', async (_name, path, commit, expected, told) => {
    const fake = installFakeBackend({ commit_document_id: commit, rekey_chat_messages: () => null, list_documents: () => [] });
    expect(await prepareDocument(path, 'doc-q')).toBe(expected);
    if (told === IDENTITY_CHANGED) expect(toast.warning).toHaveBeenCalledWith(IDENTITY_CHANGED, { duration: 4000 });
    if (told === PREPARE_FAILED) expect(toast.error).toHaveBeenCalledWith(PREPARE_FAILED, { description: expect.stringContaining('read-only file'), duration: 4000 });
    if (path.startsWith('virtual')) expect(fake.calls).toHaveLength(0);
  });
});
