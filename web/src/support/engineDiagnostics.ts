// The local engine's part of a report's technical details: its health, the running model's name,
// that model's quant from the installed list and the context it runs with (else the model's own
// context length). Blank names and lengths of 0 are left out; no path is ever taken.

import type { EngineStatus } from '../stores/engineStatus';

export interface EngineDiagnostics {
  readonly health: string;
  readonly model?: string;
  readonly quant?: string;
  readonly context?: number;
}

const positive = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null);
const filled = (value: unknown): string | null => (typeof value === 'string' && value.trim() !== '' ? value : null);

export function engineDiagnostics(status: EngineStatus): EngineDiagnostics {
  const current = status.current_model;
  if (current === null) return { health: status.health };
  const listed = status.models.find((model) => model.id === current.id);
  const model = filled(current.display_name);
  const quant = filled(listed?.quant ?? current.quant);
  const context = positive(current.context_length) ?? positive(status.capabilities?.context_length) ?? positive(listed?.context_length);
  return {
    health: status.health,
    ...(model === null ? {} : { model }),
    ...(quant === null ? {} : { quant }),
    ...(context === null ? {} : { context }),
  };
}
