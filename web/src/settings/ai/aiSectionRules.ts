// The figures and texts of the AI section: sizes to the base 1024, the index statistics line, the
// engine's status line, the context slider's range and recommendation dot, and which catalogue entry
// the embedding download offer is for.

import { AGENT_LOOP_FLOOR_NUM_CTX, CONTEXT_WINDOW_FALLBACK_MAX, contextLabel, recommendLocalContextWindow, type ContextWindowRecommendation } from '../../ipc/localEngine';
import type { CuratedModel, CuratedQuant } from '../../stores/modelsRecords';
import type { EngineHealth, EngineModel, EngineStatus } from '../../stores/engineStatus';
import type { KnownEmbeddingModel } from '../../stores/indexingStatsStore';

/** Bytes in B, KB, MB or GB to the base 1024, one decimal above bytes. */
export function formatBytes1024(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 1024) return `${Math.max(0, Math.round(Number.isFinite(bytes) ? bytes : 0))} B`;
  const units = ['KB', 'MB', 'GB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(1)} ${units[unit]}`;
}

const plural = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

/** The size the stored vectors take: chunks × dimensions × 4 bytes. */
export const embeddingBytes = (chunks: number, dimensions: number): number => Math.max(0, chunks) * Math.max(0, dimensions) * 4;

/** "12 documents · 340 chunks · 1.3 MB" */
export function indexFiguresLine(documents: number, chunks: number, dimensions: number): string {
  return `${plural(documents, 'document', 'documents')} · ${plural(chunks, 'chunk', 'chunks')} · ${formatBytes1024(embeddingBytes(chunks, dimensions))}`;
}

export const HEALTH_LABELS: Readonly<Record<EngineHealth, string>> = { ready: 'Running', starting: 'Starting…', unhealthy: 'Engine error', stopped: 'Not running' };

/** The status line after the label: the model's name and, from 1024 tokens on, " · ~NK context". */
export function engineModelLine(status: EngineStatus): string | null {
  const model = status.current_model;
  if (model === null) return null;
  const context = status.capabilities?.context_length ?? model.context_length ?? null;
  return context !== null && context >= 1024 ? `${model.display_name} · ~${contextLabel(context)} context` : model.display_name;
}

/** The model Retry loads and the context control applies to: the chosen chat model, else the first installed one. */
export function engineTargetModel(status: EngineStatus, chosen: string | null): EngineModel | null {
  return status.models.find((model) => model.id === chosen) ?? status.models[0] ?? null;
}

export interface SliderRange {
  readonly min: number;
  readonly max: number;
  readonly step: number;
}

export function contextSliderRange(model: EngineModel | null): SliderRange {
  const length = model?.context_length !== undefined && model.context_length > 0 ? model.context_length : CONTEXT_WINDOW_FALLBACK_MAX;
  return { min: AGENT_LOOP_FLOOR_NUM_CTX, max: Math.max(AGENT_LOOP_FLOOR_NUM_CTX, length), step: 2048 };
}

export function recommendationFor(model: EngineModel | null): ContextWindowRecommendation | null {
  return recommendLocalContextWindow(model === null ? null : { param_billions: model.param_billions ?? null, context_length: model.context_length ?? null });
}

/** The value the slider shows: the stored one within the range, the recommended one while none is stored. */
export function sliderValue(stored: number, range: SliderRange, recommended: number | null): number {
  const wanted = stored > 0 ? stored : (recommended ?? range.min);
  return Math.min(range.max, Math.max(range.min, wanted));
}

/** Where the recommendation dot sits: its share of the track plus (0.5 − share) × 16 pixels. */
export function recommendationDotLeft(recommended: number, range: SliderRange): { share: number; correctionPx: number } {
  const span = range.max - range.min;
  const share = span <= 0 ? 0 : Math.min(1, Math.max(0, (recommended - range.min) / span));
  return { share, correctionPx: (0.5 - share) * 16 };
}

/** The catalogue entry of the default embedding model and its variant (the recommended quant, else the first). */
export function embeddingOffer(catalogue: readonly CuratedModel[], defaultModelName: string | null): { model: CuratedModel; quant: CuratedQuant } | null {
  if (defaultModelName === null) return null;
  const model = catalogue.find((entry) => entry.id === defaultModelName && entry.role === 'embedding');
  const quant = model?.quants.find((entry) => entry.recommended) ?? model?.quants[0];
  return model === undefined || quant === undefined ? null : { model, quant };
}

/** The embedding models of the index offered in the list: those installed, and the default one. */
export function offeredEmbeddingModels(known: readonly KnownEmbeddingModel[], installedIds: readonly string[], defaultModelName: string | null): KnownEmbeddingModel[] {
  return known.filter((model) => installedIds.includes(model.name) || model.name === defaultModelName);
}

/**
 * How an embedding model of the index is named for the user: the installed file's display name,
 * else the catalogue's, else the index's own name (the model id).
 */
export function embeddingModelLabel(name: string, installed: readonly { readonly id: string; readonly display_name: string }[], catalogue: readonly CuratedModel[]): string {
  const shown = installed.find((item) => item.id === name)?.display_name ?? catalogue.find((entry) => entry.id === name)?.display_name;
  return shown !== undefined && shown.trim() !== '' ? shown : name;
}
