// The model records as the page reads them from the back end's model commands: the curated
// catalogue, the installed files, and one download's progress.

export type FitBadge = 'green' | 'yellow' | 'orange' | 'red';

export interface Compat {
  readonly badge: FitBadge;
  readonly required_gb: number;
  readonly available_gb: number;
}

export interface CuratedQuant {
  readonly quant: string;
  readonly size_bytes: number;
  readonly recommended: boolean;
  readonly downloaded: boolean;
  readonly compat: Compat | null;
}

export interface CuratedModel {
  readonly id: string;
  readonly display_name: string;
  readonly role: 'chat' | 'embedding';
  readonly purpose: string;
  readonly license: string;
  readonly license_url: string | null;
  readonly context_length: number | null;
  readonly param_billions: number | null;
  readonly quants: readonly CuratedQuant[];
  /** False only when the catalogue says the model cannot call tools. */
  readonly supports_tools?: boolean;
}

export interface InstalledFile {
  readonly id: string;
  readonly display_name: string;
  readonly role: string;
  readonly quant: string;
  readonly size_bytes: number;
}

export interface ModelStorage {
  readonly items: readonly InstalledFile[];
  readonly total_used_bytes: number;
  readonly available_bytes: number;
}

export type DownloadStatus = 'downloading' | 'resuming' | 'verifying' | 'done' | 'error';

export interface DownloadProgress {
  readonly downloaded: number;
  readonly total: number;
  readonly status: DownloadStatus;
  readonly error: string | null;
}

type Fields = Record<string, unknown>;
const record = (value: unknown): Fields | null => (value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Fields) : null);
const text = (value: unknown, fallback = ''): string => (typeof value === 'string' ? value : fallback);
const number = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const BADGES: readonly FitBadge[] = ['green', 'yellow', 'orange', 'red'];

/** The key of a download: the model id, ":", the quant. */
export const downloadKey = (modelId: string, quant: string): string => `${modelId}:${quant}`;

export function readCompat(value: unknown): Compat | null {
  const fields = record(value);
  if (fields === null || !BADGES.includes(fields.badge as FitBadge)) return null;
  return { badge: fields.badge as FitBadge, required_gb: number(fields.required_gb) ?? 0, available_gb: number(fields.available_gb) ?? 0 };
}

function readQuant(value: unknown): CuratedQuant | null {
  const fields = record(value);
  if (fields === null || typeof fields.quant !== 'string') return null;
  return {
    quant: fields.quant,
    size_bytes: number(fields.size_bytes) ?? 0,
    recommended: fields.recommended === true,
    downloaded: fields.downloaded === true,
    compat: readCompat(fields.compat),
  };
}

/** `list_curated_models`: the catalogue and the recommended model; malformed entries are left out. */
export function readCatalogue(answer: unknown): { models: CuratedModel[]; recommendedModelId: string | null } {
  const fields = record(answer) ?? {};
  const models: CuratedModel[] = [];
  for (const entry of Array.isArray(fields.models) ? fields.models : []) {
    const model = record(entry);
    if (model === null || typeof model.id !== 'string' || (model.role !== 'chat' && model.role !== 'embedding')) continue;
    models.push({
      id: model.id,
      display_name: text(model.display_name, model.id),
      role: model.role,
      purpose: text(model.purpose),
      license: text(model.license),
      license_url: typeof model.license_url === 'string' && model.license_url !== '' ? model.license_url : null,
      context_length: number(model.context_length),
      param_billions: number(model.param_billions),
      quants: (Array.isArray(model.quants) ? model.quants : []).map(readQuant).filter((quant): quant is CuratedQuant => quant !== null),
      supports_tools: model.supports_tools !== false,
    });
  }
  return { models, recommendedModelId: typeof fields.recommended_model_id === 'string' ? fields.recommended_model_id : null };
}

/** `model_storage`: the installed files and the disk figures. */
export function readStorage(answer: unknown): ModelStorage | null {
  const fields = record(answer);
  if (fields === null) return null;
  const items: InstalledFile[] = [];
  for (const entry of Array.isArray(fields.items) ? fields.items : []) {
    const item = record(entry);
    if (item === null || typeof item.id !== 'string') continue;
    items.push({ id: item.id, display_name: text(item.display_name, item.id), role: text(item.role), quant: text(item.quant), size_bytes: number(item.size_bytes) ?? 0 });
  }
  return { items, total_used_bytes: number(fields.total_used_bytes) ?? 0, available_bytes: number(fields.available_bytes) ?? 0 };
}

const STATUSES: readonly string[] = ['downloading', 'resuming', 'verifying', 'done', 'error', 'cancelled'];

/** One "models:download-progress" payload, or null when it is not one. */
export function readProgressEvent(payload: unknown): { key: string; status: DownloadStatus | 'cancelled'; progress: DownloadProgress } | null {
  const fields = record(payload);
  if (fields === null || typeof fields.model_id !== 'string' || typeof fields.quant !== 'string' || !STATUSES.includes(fields.status as string)) return null;
  const status = fields.status as DownloadStatus | 'cancelled';
  return {
    key: downloadKey(fields.model_id, fields.quant),
    status,
    progress: {
      downloaded: number(fields.downloaded) ?? 0,
      total: number(fields.total) ?? 0,
      status: status === 'cancelled' ? 'error' : status,
      error: typeof fields.error === 'string' && fields.error !== '' ? fields.error : null,
    },
  };
}

/** A download counts as running while it downloads, resumes or verifies. */
export const isDownloadRunning = (progress: DownloadProgress | undefined): boolean =>
  progress !== undefined && (progress.status === 'downloading' || progress.status === 'resuming' || progress.status === 'verifying');

export const hasInstalledRole = (storage: ModelStorage | null, role: string): boolean => storage !== null && storage.items.some((item) => item.role === role);
