// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { useHubStore } from './hubStore';

const INITIAL = useHubStore.getState();
const page = (ids: string[], cursor: string | null = null) => ({ models: ids.map((id) => ({ id, downloads: 1, likes: 0, pipeline_tag: null, gated: 'no' })), next_cursor: cursor });
const shownIds = () => useHubStore.getState().results.map((model) => model.id);

beforeEach(() => useHubStore.setState({ ...INITIAL, cache: {} }));
afterEach(() => setIpcClient(null));

describe('the hub browser store', () => {
  it('typing opens browse, clearing goes back; the Browse button and Escape follow how browse was entered', () => {
    const hub = useHubStore.getState();
    hub.setQuery('qwen');
    expect(useHubStore.getState()).toMatchObject({ view: 'browse', browseEntry: 'query', query: 'qwen' });
    hub.setQuery('');
    expect(useHubStore.getState()).toMatchObject({ view: 'library', browseEntry: null });
    hub.setQuery('qwen');
    hub.escapeQuery();
    expect(useHubStore.getState()).toMatchObject({ view: 'library', query: '' });

    hub.enterBrowse();
    hub.setQuery('x');
    hub.setQuery('');
    hub.escapeQuery();
    expect(useHubStore.getState()).toMatchObject({ view: 'browse', browseEntry: 'explicit', query: '' });
    hub.leaveBrowse();
    expect(useHubStore.getState()).toMatchObject({ view: 'library', browseEntry: null, results: [] });
  });

  it('an answer to an outdated search is cached, not shown, and a retyped query is answered from the cache', async () => {
    const pending: Record<string, (answer: unknown) => void> = {};
    const fake = installFakeBackend({
      hf_search_models: (args) => new Promise((resolve) => (pending[(args as { query: string }).query] = resolve)),
    });
    const hub = useHubStore.getState();
    hub.setQuery('llama');
    const first = hub.search();
    hub.setQuery('qwen');
    const second = hub.search();
    await new Promise((resolve) => setTimeout(resolve, 0));
    pending.qwen?.(page(['qwen-repo']));
    await second;
    pending.llama?.(page(['llama-repo']));
    await first;
    expect(shownIds()).toEqual(['qwen-repo']);

    hub.setQuery('llama ');
    await hub.search();
    expect(shownIds()).toEqual(['llama-repo']);
    expect(useHubStore.getState()).toMatchObject({ isSearching: false, hasSearched: true });
    expect(fake.calls.map((call) => call.args)).toEqual([
      { query: 'llama', sort: 'downloads' },
      { query: 'qwen', sort: 'downloads' },
    ]);
  });

  it('load more appends the next page and writes the whole list into the cache', async () => {
    const fake = installFakeBackend({
      hf_search_models: (args) => ((args as { cursor?: string }).cursor === 'p2' ? page(['b'], null) : page(['a'], 'p2')),
    });
    const hub = useHubStore.getState();
    hub.enterBrowse();
    await hub.search();
    await hub.loadMore();
    expect(shownIds()).toEqual(['a', 'b']);
    expect(useHubStore.getState().nextCursor).toBeNull();
    hub.setSort('likes');
    hub.setSort('downloads');
    await hub.search();
    expect(shownIds()).toEqual(['a', 'b']);
    expect(fake.calls).toHaveLength(2);
  });

  it('a failed search shows its message and a repository answer arriving after it was closed is dropped', async () => {
    let release: (answer: unknown) => void = () => undefined;
    installFakeBackend({
      hf_search_models: () => {
        throw new Error('The hub did not answer.');
      },
      hf_repo_files: () => new Promise((resolve) => (release = resolve)),
    });
    const hub = useHubStore.getState();
    hub.enterBrowse();
    await hub.search();
    expect(useHubStore.getState().searchError).toBe('The hub did not answer.');
    const opening = hub.openRepo('o/r');
    await new Promise((resolve) => setTimeout(resolve, 0));
    hub.closeRepo();
    release({ repo: 'o/r', model_id: 'r', gated: 'no', license: null, files: [] });
    await opening;
    expect(useHubStore.getState()).toMatchObject({ selectedRepo: null, repoFiles: null, isLoadingRepo: false });
  });
});
