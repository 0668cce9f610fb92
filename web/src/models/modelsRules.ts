// The Models section's decisions, kept apart from its views: which curated models are offered and
// in what order, how quant rows are named, the fit badges' texts, which hub results a type shows,
// the search cache's key, the library's rows, and what a repository file's row may do.

import type { FilePreview, HubModel, RepoFile } from './hubRecords';
import type { Compat, CuratedModel, CuratedQuant, FitBadge, InstalledFile, ModelStorage } from '../stores/modelsRecords';

export type ModelRole = 'chat' | 'embedding';
export type HubSort = 'downloads' | 'likes' | 'lastModified';

export const FIT_BADGE_TEXT: Readonly<Record<FitBadge, string>> = {
  green: 'Runs comfortably on this computer',
  yellow: 'Runs, but uses most of your memory',
  orange: 'Tight fit — may be slow or unstable',
  red: 'Too large for this computer',
};

const BADGE_RANK: Readonly<Record<FitBadge, number>> = { green: 0, yellow: 1, orange: 2, red: 3 };

/** The tooltip of a fit dot. */
export const fitTooltip = (compat: Compat): string =>
  `${FIT_BADGE_TEXT[compat.badge]} · needs ~${compat.required_gb} GB, you have ${compat.available_gb} GB`;

/** The quant a model is judged by: the one marked recommended, else its first. */
export const leadQuant = (model: CuratedModel): CuratedQuant | undefined => model.quants.find((quant) => quant.recommended) ?? model.quants[0];

/**
 * The curated models of `role` with no quant on disk: the recommended model first, then by the fit
 * of each model's lead quant (green to red); equal ranks keep the catalogue's order. A model whose
 * fit is unknown ranks after red.
 */
export function availableModels(catalogue: readonly CuratedModel[], role: ModelRole, recommendedId: string | null): CuratedModel[] {
  const rank = (model: CuratedModel): number => {
    if (model.id === recommendedId) return -1;
    const badge = leadQuant(model)?.compat?.badge;
    return badge === undefined ? 4 : BADGE_RANK[badge];
  };
  return catalogue
    .filter((model) => model.role === role && !model.quants.some((quant) => quant.downloaded))
    .map((model, index) => ({ model, index, rank: rank(model) }))
    .sort((left, right) => left.rank - right.rank || left.index - right.index)
    .map((entry) => entry.model);
}

/** The memory available for models, from the first catalogue model's first quant, when known. */
export const availableMemoryGb = (catalogue: readonly CuratedModel[]): number | null => catalogue[0]?.quants[0]?.compat?.available_gb ?? null;

/** The name of a quant row in a model with several quants. */
export function quantKind(quant: CuratedQuant): string {
  if (quant.recommended) return 'Balanced';
  const name = quant.quant.toUpperCase();
  if (name.includes('Q8') || name.includes('F16') || name.includes('FP16')) return 'High quality';
  if (name.includes('Q5') || name.includes('Q4')) return 'Smaller';
  return quant.quant;
}

const EMBEDDING_TAGS: readonly string[] = ['sentence-similarity', 'feature-extraction'];
const CHAT_TAGS: readonly string[] = ['text-generation', 'text2text-generation'];

/** The hub results the type switch shows: chat includes untagged models; other tags are hidden. */
export function filterByType(models: readonly HubModel[], type: ModelRole): HubModel[] {
  return models.filter((model) =>
    type === 'embedding' ? model.pipeline_tag !== null && EMBEDDING_TAGS.includes(model.pipeline_tag) : model.pipeline_tag === null || CHAT_TAGS.includes(model.pipeline_tag),
  );
}

/** The search cache's key: the sort, a line break, the trimmed query. */
export const searchCacheKey = (sort: HubSort, query: string): string => `${sort}\n${query.trim()}`;

/** The line under a hub result's id. */
export function resultLine(model: HubModel): string {
  const figures = `▼ ${model.downloads.toLocaleString('en-US')} · ♥ ${model.likes.toLocaleString('en-US')}`;
  return model.pipeline_tag === null ? figures : `${figures} · ${model.pipeline_tag}`;
}

export interface LibraryRow {
  readonly file: InstalledFile;
  /** This is the first file of the active model: it carries the badge. */
  readonly active: boolean;
  /** "Set active" is offered (the id is not active). */
  readonly canActivate: boolean;
}

/**
 * The installed files of `role` in the storage's order. Only the first file of an id speaks for it:
 * when the id is active that file carries the badge and its other files offer nothing.
 */
export function libraryRows(storage: ModelStorage | null, role: ModelRole, activeId: string | null): LibraryRow[] {
  const seen = new Set<string>();
  return (storage?.items ?? [])
    .filter((file) => file.role === role)
    .map((file) => {
      const first = !seen.has(file.id);
      seen.add(file.id);
      const isActive = file.id === activeId;
      return { file, active: isActive && first, canActivate: !isActive };
    });
}

/** The library's text when the selected role has no rows. */
export function emptyLibraryText(storage: ModelStorage | null, role: ModelRole): string {
  if ((storage?.items.length ?? 0) === 0) return 'No models on this computer yet. Download one below and chat without anything leaving your device.';
  return `No ${role} models downloaded yet.`;
}

/** Why a repository file cannot be downloaded, or null when it can. */
export function downloadDisabledReason(file: RepoFile, preview: FilePreview | undefined): string | null {
  if (file.split !== null) return 'Multi-part (split) models are not supported yet';
  const badge = preview?.compat?.badge ?? file.compat?.badge;
  if (badge === 'red') return 'Too large for this computer';
  if (preview?.kind === 'embedding_unusable') return preview.reason ?? 'Cannot use this model';
  return null;
}

/** The facts line of a header preview. */
export function previewFacts(preview: FilePreview): string {
  const facts = [`Type: ${preview.kind === 'embedding_unusable' ? 'embedding' : preview.kind}`];
  if (preview.context_length !== null) facts.push(`Context: ${Math.round(preview.context_length / 1024)}K`);
  if (preview.dimensions !== null) facts.push(`${preview.dimensions}-dim`);
  if (preview.pooling !== null) facts.push(`pooling: ${preview.pooling}`);
  facts.push(`arch: ${preview.architecture}`);
  return facts.join(' · ');
}

/** The note under the facts, when the preview has one. */
export function previewNote(preview: FilePreview): string | null {
  if (preview.kind === 'embedding_unusable') return `Can't be used for search: ${preview.reason ?? ''}`;
  if (preview.kind === 'unknown') return "Ostrel couldn't determine if this is a chat or embedding model.";
  if (preview.kind === 'embedding' && preview.prefixes_known === false) return 'Query/document prefixes for this model are unknown — semantic search may be less accurate.';
  return null;
}

