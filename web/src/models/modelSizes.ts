// Model sizes and download progress as the model views write them: sizes in base 10 ("—" for none,
// GB with one decimal from 10^9 bytes, else whole MB), and the progress label of a download.

import type { DownloadProgress } from '../stores/modelsRecords';

export function formatModelSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '—';
  if (bytes >= 1e9) return `${(bytes / 1e9).toFixed(1)} GB`;
  return `${Math.round(bytes / 1e6)} MB`;
}

export function progressLabel(progress: DownloadProgress): string {
  if (progress.status === 'verifying') return 'Verifying…';
  if (progress.status === 'resuming') return 'Resuming…';
  if (progress.total <= 0) return 'Downloading…';
  return `${Math.round((progress.downloaded / progress.total) * 100)}%`;
}
