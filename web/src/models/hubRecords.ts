// The hub's answers as the page reads them: search results, a repository's GGUF files and the
// header preview of one file. Malformed entries are left out rather than shown half-read.

import { readCompat, type Compat } from '../stores/modelsRecords';

export type GatedStatus = 'no' | 'auto' | 'manual';

export interface HubModel {
  readonly id: string;
  readonly downloads: number;
  readonly likes: number;
  readonly pipeline_tag: string | null;
  readonly gated: GatedStatus;
}

export interface RepoFile {
  readonly path: string;
  readonly quant: string;
  readonly size_bytes: number;
  readonly downloaded: boolean;
  readonly compat: Compat | null;
  readonly split: { readonly index: number; readonly total: number } | null;
}

export interface RepoFiles {
  readonly repo: string;
  readonly model_id: string;
  readonly gated: GatedStatus;
  readonly license: string | null;
  readonly files: readonly RepoFile[];
}

export type PreviewKind = 'chat' | 'embedding' | 'embedding_unusable' | 'unknown';

export interface FilePreview {
  readonly kind: PreviewKind;
  readonly context_length: number | null;
  readonly dimensions: number | null;
  readonly pooling: string | null;
  readonly architecture: string;
  readonly reason: string | null;
  readonly prefixes_known: boolean | null;
  readonly compat: Compat | null;
}

type Fields = Record<string, unknown>;
const record = (value: unknown): Fields | null => (value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Fields) : null);
const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const optionalNumber = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const optionalText = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);
const gated = (value: unknown): GatedStatus => (value === 'auto' || value === 'manual' ? value : 'no');

/** `hf_search_models`: the models found and the cursor of the next page. */
export function readSearchPage(answer: unknown): { models: HubModel[]; nextCursor: string | null } {
  const fields = record(answer) ?? {};
  const models: HubModel[] = [];
  for (const entry of Array.isArray(fields.models) ? fields.models : []) {
    const model = record(entry);
    if (model === null || typeof model.id !== 'string') continue;
    models.push({ id: model.id, downloads: count(model.downloads), likes: count(model.likes), pipeline_tag: optionalText(model.pipeline_tag), gated: gated(model.gated) });
  }
  return { models, nextCursor: optionalText(fields.next_cursor) };
}

function readSplit(value: unknown): RepoFile['split'] {
  const fields = record(value);
  if (fields === null || typeof fields.index !== 'number' || typeof fields.total !== 'number') return null;
  return { index: fields.index, total: fields.total };
}

/** `hf_repo_files`: the repository's GGUF files with their fit and install state. */
export function readRepoFiles(answer: unknown, repo: string): RepoFiles {
  const fields = record(answer) ?? {};
  const files: RepoFile[] = [];
  for (const entry of Array.isArray(fields.files) ? fields.files : []) {
    const file = record(entry);
    if (file === null || typeof file.path !== 'string') continue;
    files.push({
      path: file.path,
      quant: typeof file.quant === 'string' && file.quant !== '' ? file.quant : file.path,
      size_bytes: count(file.size_bytes),
      downloaded: file.downloaded === true,
      compat: readCompat(file.compat),
      split: readSplit(file.split),
    });
  }
  return {
    repo: typeof fields.repo === 'string' ? fields.repo : repo,
    model_id: typeof fields.model_id === 'string' ? fields.model_id : repo,
    gated: gated(fields.gated),
    license: optionalText(fields.license),
    files,
  };
}

const KINDS: readonly PreviewKind[] = ['chat', 'embedding', 'embedding_unusable', 'unknown'];

/** `hf_preview_file`: what the file's header says it is. */
export function readPreview(answer: unknown): FilePreview {
  const fields = record(answer) ?? {};
  return {
    kind: KINDS.includes(fields.kind as PreviewKind) ? (fields.kind as PreviewKind) : 'unknown',
    context_length: optionalNumber(fields.context_length),
    dimensions: optionalNumber(fields.dimensions),
    pooling: optionalText(fields.pooling),
    architecture: typeof fields.architecture === 'string' ? fields.architecture : '',
    reason: optionalText(fields.reason),
    prefixes_known: typeof fields.prefixes_known === 'boolean' ? fields.prefixes_known : null,
    compat: readCompat(fields.compat),
  };
}
