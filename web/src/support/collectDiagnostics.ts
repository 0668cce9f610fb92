// The technical details of a report, read when the form opens: the machine (from the back end), the
// graphics-card setting, the local engine, the AI mode, the default embedding model and the webview's
// language.
// What cannot be read is left out.

import { indexing, localEngine, support } from '../ipc/api';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { readEngineStatus } from '../stores/engineStatus';
import { appVersion } from '../updater/api';
import { engineDiagnostics } from './engineDiagnostics';
import type { Diagnostics } from './supportReport';

export interface CollectedDiagnostics {
  readonly diagnostics: Diagnostics;
  readonly platform: string | null;
  readonly shellVersion: string | null;
}

const text = (value: unknown): string | null => (typeof value === 'string' && value.trim() !== '' ? value : null);

export async function collectDiagnostics(): Promise<CollectedDiagnostics> {
  const [machine, engine, embedding, shellVersion] = await Promise.all([
    support.diagnostics().catch(() => null),
    localEngine.status().catch(() => null),
    indexing.getDefaultEmbeddingModel().catch(() => null),
    appVersion().catch(() => null),
  ]);
  const record = (typeof machine === 'object' && machine !== null ? machine : {}) as Record<string, unknown>;
  const diagnostics: Record<string, unknown> = {};
  for (const key of ['app_version', 'os_name', 'os_version', 'arch', 'cpu_model']) {
    const value = text(record[key]);
    if (value !== null) diagnostics[key] = value;
  }
  const ram = record['ram_gb'];
  if (typeof ram === 'number' && ram > 0) diagnostics['ram_gb'] = Math.round(ram);
  const settings = useAiSettingsStore.getState();
  diagnostics['runtime_device'] = settings.localGpuAcceleration ? 'auto' : 'cpu';
  const engineStatus = readEngineStatus(engine);
  if (engineStatus !== null) diagnostics['engine'] = engineDiagnostics(engineStatus);
  const embeddingName = text(embedding);
  if (embeddingName !== null) diagnostics['embedding_model'] = embeddingName;
  if (text(settings.llmMode) !== null) diagnostics['mode'] = settings.llmMode;
  if (typeof navigator !== 'undefined' && text(navigator.language) !== null) diagnostics['ui_locale'] = navigator.language;
  return { diagnostics, platform: text(record['platform']), shellVersion: text(shellVersion) };
}
