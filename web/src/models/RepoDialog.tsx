// One hub repository's GGUF files: the gated banner and licence, and a row per file with its fit,
// its header preview on demand, and its download (or why it cannot be downloaded) or deletion.

import { Modal } from '../components/Modal';
import { confirm } from '../stores/dialogStore';
import { DownloadProgressView } from './DownloadProgressView';
import { FitDot } from './FitDot';
import type { RepoFile, RepoFiles } from './hubRecords';
import { useHubStore, type PreviewEntry } from './hubStore';
import { downloadKey, isDownloadRunning } from '../stores/modelsRecords';
import { downloadDisabledReason, previewFacts, previewNote } from './modelsRules';
import { useModelsStore } from '../stores/modelsStore';
import { formatModelSize } from './modelSizes';
import styles from './ModelsSection.module.css';
import settings from '../settings/Settings.module.css';

const GATED_BANNER = {
  auto: 'Gated — accept terms on HuggingFace + add a token in Settings',
  manual: 'Gated — requires approval on HuggingFace + a token in Settings',
} as const;

function PreviewArea({ entry }: { readonly entry: PreviewEntry | undefined }) {
  if (entry === undefined) return null;
  if (entry.loading) return <p className={styles.notice}>Reading model header…</p>;
  if ('error' in entry) return <p className={styles.errorText}>{entry.error}</p>;
  const note = previewNote(entry.data);
  return (
    <div data-testid="file-preview">
      <p className={styles.notice}>{previewFacts(entry.data)}</p>
      {note !== null && <p className={styles.notice}>{note}</p>}
    </div>
  );
}

function FileRow({ listing, file }: { readonly listing: RepoFiles; readonly file: RepoFile }) {
  const key = downloadKey(listing.model_id, file.quant);
  const progress = useModelsStore((state) => state.progress[key]);
  const resumable = useModelsStore((state) => state.resumable.has(key));
  const entry = useHubStore((state) => state.previews[file.path]);
  const preview = entry !== undefined && !entry.loading && 'data' in entry ? entry.data : undefined;
  const size = formatModelSize(file.size_bytes);
  const disabledReason = downloadDisabledReason(file, preview);

  const remove = async () => {
    const confirmed = await confirm({
      title: 'Delete this model?',
      message: `Delete this downloaded model (${file.quant} · ${size})? You can download it again anytime.`,
      confirmLabel: 'Delete',
      destructive: true,
    });
    if (confirmed) await useModelsStore.getState().remove(listing.model_id, file.quant);
  };

  let action;
  if (file.downloaded || progress?.status === 'done')
    action = (
      <button type="button" className={settings.button} onClick={() => void remove()}>
        Delete
      </button>
    );
  else if (progress !== undefined && isDownloadRunning(progress))
    action = <DownloadProgressView progress={progress} name={file.quant} onCancel={() => void useModelsStore.getState().cancel(listing.model_id, file.quant)} />;
  else
    action = (
      <button
        className={settings.button}
        type="button"
        disabled={disabledReason !== null}
        title={disabledReason ?? undefined}
        onClick={() => void useModelsStore.getState().downloadHf(listing.repo, file.path, listing.license, listing.model_id, file.quant)}
      >
        {resumable ? 'Resume' : 'Download'}
      </button>
    );

  return (
    <div data-testid="repo-file" data-path={file.path}>
      <div className={styles.row}>
        <FitDot compat={preview?.compat ?? file.compat} />
        <span className={styles.rowName}>
          <button type="button" className={styles.linkButton} title="Show parsed model details" onClick={() => void useHubStore.getState().preview(file.path, file.size_bytes)}>
            {file.quant}
          </button>{' '}
          <span className={styles.muted}>{size}</span>
        </span>
        {action}
      </div>
      {progress?.status === 'error' && <p className={styles.errorText}>{progress.error ?? 'Download failed'}</p>}
      {file.split !== null && (
        <p className={styles.notice}>
          Multi-part model ({file.split.index}/{file.split.total}) — pick a single-file quant instead.
        </p>
      )}
      <PreviewArea entry={entry} />
    </div>
  );
}

export function RepoDialog({ repo }: { readonly repo: string }) {
  const { repoFiles, isLoadingRepo, repoError } = useHubStore();
  const close = () => useHubStore.getState().closeRepo();
  return (
    <Modal isOpen onClose={close} title={repoFiles?.repo ?? repo} size="wide">
      {isLoadingRepo && <p className={settings.hint}>Loading files…</p>}
      {repoError !== null && <div className={settings.banner}>{repoError}</div>}
      {repoFiles !== null && (
        <div data-testid="repo-files">
          {repoFiles.gated !== 'no' && <div className={settings.banner}>{GATED_BANNER[repoFiles.gated]}</div>}
          <p>License: {repoFiles.license !== null ? <strong>{repoFiles.license}</strong> : 'see model card'}</p>
          {repoFiles.files.length === 0 ? (
            <p className={settings.hint}>No GGUF files in this repo.</p>
          ) : (
            repoFiles.files.map((file) => <FileRow key={file.path} listing={repoFiles} file={file} />)
          )}
        </div>
      )}
    </Modal>
  );
}
