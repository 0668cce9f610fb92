import { describe, expect, it } from 'vitest';
import type { FilePreview, HubModel, RepoFile } from './hubRecords';
import type { CuratedModel, CuratedQuant, FitBadge } from '../stores/modelsRecords';
import { availableModels, downloadDisabledReason, filterByType, libraryRows, previewFacts, previewNote, quantKind, searchCacheKey } from './modelsRules';

const quant = (name: string, badge: FitBadge | null, extra: Partial<CuratedQuant> = {}): CuratedQuant => ({
  quant: name,
  size_bytes: 1e9,
  recommended: false,
  downloaded: false,
  compat: badge === null ? null : { badge, required_gb: 4, available_gb: 8 },
  ...extra,
});

const model = (id: string, quants: CuratedQuant[], role: 'chat' | 'embedding' = 'chat'): CuratedModel => ({
  id,
  display_name: id,
  role,
  purpose: '',
  license: 'MIT',
  license_url: null,
  context_length: null,
  param_billions: null,
  quants,
});

describe('the available curated models', () => {
  it.each([
    {
      name: 'recommended first, then green to red, ties in catalogue order',
      catalogue: [model('red', [quant('Q4', 'red')]), model('yellow-1', [quant('Q4', 'yellow')]), model('green', [quant('Q4', 'green')]), model('yellow-2', [quant('Q4', 'yellow')]), model('rec', [quant('Q4', 'orange')])],
      expected: ['rec', 'green', 'yellow-1', 'yellow-2', 'red'],
    },
    {
      name: 'a model is ranked by its recommended quant, else by its first',
      catalogue: [model('first-red', [quant('Q4', 'red'), quant('Q2', 'green')]), model('marked-green', [quant('Q8', 'red'), quant('Q4', 'green', { recommended: true })])],
      expected: ['marked-green', 'first-red'],
    },
    {
      name: 'a model with any quant downloaded and models of the other role are left out',
      catalogue: [model('on-disk', [quant('Q4', 'green'), quant('Q8', 'green', { downloaded: true })]), model('embed', [quant('F16', 'green')], 'embedding'), model('chat', [quant('Q4', 'orange')])],
      expected: ['chat'],
    },
  ])('$name', ({ catalogue, expected }) => {
    expect(availableModels(catalogue, 'chat', 'rec').map((entry) => entry.id)).toEqual(expected);
  });
});

describe('quant kinds', () => {
  it.each([
    ['Q4_K_M', true, 'Balanced'],
    ['Q8_0', true, 'Balanced'],
    ['q8_0', false, 'High quality'],
    ['F16', false, 'High quality'],
    ['fp16', false, 'High quality'],
    ['Q5_K_S', false, 'Smaller'],
    ['Q4_0', false, 'Smaller'],
    ['IQ3_XS', false, 'IQ3_XS'],
  ])('%s (recommended: %s) is "%s"', (name, recommended, kind) => {
    expect(quantKind(quant(name, 'green', { recommended }))).toBe(kind);
  });
});

describe('the type filter of hub results', () => {
  const hub = (id: string, tag: string | null): HubModel => ({ id, downloads: 0, likes: 0, pipeline_tag: tag, gated: 'no' });
  const results = [hub('untagged', null), hub('gen', 'text-generation'), hub('t2t', 'text2text-generation'), hub('sim', 'sentence-similarity'), hub('feat', 'feature-extraction'), hub('vision', 'image-to-text')];
  it.each([
    ['chat', ['untagged', 'gen', 't2t']],
    ['embedding', ['sim', 'feat']],
  ] as const)('%s shows %j', (type, expected) => {
    expect(filterByType(results, type).map((model) => model.id)).toEqual(expected);
  });
});

describe('the library rows', () => {
  const storage = {
    items: [
      { id: 'a', display_name: 'A', role: 'chat', quant: 'Q4', size_bytes: 1 },
      { id: 'e', display_name: 'E', role: 'embedding', quant: 'F16', size_bytes: 1 },
      { id: 'a', display_name: 'A', role: 'chat', quant: 'Q8', size_bytes: 1 },
      { id: 'b', display_name: 'B', role: 'chat', quant: 'Q4', size_bytes: 1 },
    ],
    total_used_bytes: 4,
    available_bytes: 10,
  };
  it("marks only the active id's first file and offers the others' ids", () => {
    expect(libraryRows(storage, 'chat', 'a').map((row) => [row.file.quant, row.active, row.canActivate])).toEqual([
      ['Q4', true, false],
      ['Q8', false, false],
      ['Q4', false, true],
    ]);
    expect(libraryRows(storage, 'embedding', null).map((row) => [row.file.id, row.active, row.canActivate])).toEqual([['e', false, true]]);
  });
});

describe('repository files', () => {
  const file = (extra: Partial<RepoFile> = {}): RepoFile => ({ path: 'm.gguf', quant: 'Q4_K_M', size_bytes: 1e9, downloaded: false, compat: { badge: 'green', required_gb: 2, available_gb: 8 }, split: null, ...extra });
  const preview = (extra: Partial<FilePreview> = {}): FilePreview => ({
    kind: 'chat',
    context_length: null,
    dimensions: null,
    pooling: null,
    architecture: 'llama',
    reason: null,
    prefixes_known: null,
    compat: null,
    ...extra,
  });

  it.each([
    ['a single file that fits', file(), undefined, null],
    ['one part of a split model', file({ split: { index: 1, total: 3 } }), undefined, 'Multi-part (split) models are not supported yet'],
    ['a red listing badge', file({ compat: { badge: 'red', required_gb: 40, available_gb: 8 } }), undefined, 'Too large for this computer'],
    ['a red preview badge over a green listing', file(), preview({ compat: { badge: 'red', required_gb: 40, available_gb: 8 } }), 'Too large for this computer'],
    ['a green preview badge over a red listing', file({ compat: { badge: 'red', required_gb: 40, available_gb: 8 } }), preview({ compat: { badge: 'green', required_gb: 2, available_gb: 8 } }), null],
    ['an unusable embedding model with its reason', file(), preview({ kind: 'embedding_unusable', reason: 'no pooling' }), 'no pooling'],
    ['an unusable embedding model without a reason', file(), preview({ kind: 'embedding_unusable' }), 'Cannot use this model'],
  ])('download of %s: %s', (_name, repoFile, filePreview, reason) => {
    expect(downloadDisabledReason(repoFile, filePreview)).toBe(reason);
  });

  it.each([
    [preview({ context_length: 8192 }), 'Type: chat · Context: 8K · arch: llama', null],
    [preview({ kind: 'embedding', dimensions: 768, pooling: 'mean', prefixes_known: false, architecture: 'bert' }), 'Type: embedding · 768-dim · pooling: mean · arch: bert', 'Query/document prefixes for this model are unknown — semantic search may be less accurate.'],
    [preview({ kind: 'embedding', prefixes_known: true, architecture: 'bert' }), 'Type: embedding · arch: bert', null],
    [preview({ kind: 'embedding_unusable', reason: 'causal attention', architecture: 'qwen2' }), 'Type: embedding · arch: qwen2', "Can't be used for search: causal attention"],
    [preview({ kind: 'unknown', architecture: '' }), 'Type: unknown · arch: ', "Ostrel couldn't determine if this is a chat or embedding model."],
  ])('preview %#: "%s"', (filePreview, facts, note) => {
    expect(previewFacts(filePreview)).toBe(facts);
    expect(previewNote(filePreview)).toBe(note);
  });
});

it('the search cache key is the sort and the trimmed query', () => {
  expect(searchCacheKey('likes', '  qwen ')).toBe('likes\nqwen');
});
