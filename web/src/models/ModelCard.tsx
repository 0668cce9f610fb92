// One curated model offered for download: its name and purpose, a row per quant with its fit dot
// and action, and its licence.

import { useState } from 'react';
import { offersReportLink, ReportProblemLink } from '../support/api';
import { Badge } from '../components/Badge';
import { FitDot } from './FitDot';
import { DownloadProgressView } from './DownloadProgressView';
import { LicenseDialog } from './LicenseDialog';
import { downloadKey, isDownloadRunning, type CuratedModel, type CuratedQuant } from '../stores/modelsRecords';
import { quantKind } from './modelsRules';
import { useModelsStore } from '../stores/modelsStore';
import { formatModelSize } from './modelSizes';
import styles from './ModelsSection.module.css';
import settings from '../settings/Settings.module.css';

function QuantRow({ model, quant }: { readonly model: CuratedModel; readonly quant: CuratedQuant }) {
  const progress = useModelsStore((state) => state.progress[downloadKey(model.id, quant.quant)]);
  const resumable = useModelsStore((state) => state.resumable.has(downloadKey(model.id, quant.quant)));
  const size = formatModelSize(quant.size_bytes);
  const several = model.quants.length > 1;
  const compat = quant.compat;

  let action;
  if (quant.downloaded) action = <span className={styles.muted}>Downloaded</span>;
  else if (progress !== undefined && isDownloadRunning(progress))
    action = <DownloadProgressView progress={progress} name={model.display_name} onCancel={() => void useModelsStore.getState().cancel(model.id, quant.quant)} />;
  else if (compat?.badge === 'red')
    action = (
      <Badge variant="danger" title={`This computer has ~${compat.available_gb} GB available for models`}>
        Needs ~{compat.required_gb} GB
      </Badge>
    );
  else
    action = (
      <button type="button" className={settings.button} onClick={() => void useModelsStore.getState().download(model.id, quant.quant)}>
        {resumable ? 'Resume' : 'Download'}
      </button>
    );

  return (
    <div data-testid="quant-row" data-quant={quant.quant}>
      <div className={styles.row}>
        <FitDot compat={compat} />
        <span className={styles.rowName}>
          {several ? (
            <>
              {quantKind(quant)}{' '}
              <span className={styles.muted}>
                {quant.quant} · {size}
              </span>
            </>
          ) : (
            `${quant.quant} · ${size}`
          )}
        </span>
        {action}
      </div>
      {progress?.status === 'error' && (
        <p className={styles.errorText}>
          {progress.error ?? 'Download failed'}{' '}
          {offersReportLink(progress.error ?? '') && <ReportProblemLink source="model_download_error" message={progress.error ?? ''} />}
        </p>
      )}
    </div>
  );
}

export function ModelCard({ model, recommended }: { readonly model: CuratedModel; readonly recommended: boolean }) {
  const [licenseOpen, setLicenseOpen] = useState(false);
  return (
    <div className={styles.card} data-testid="model-card" data-model-id={model.id}>
      <div className={styles.cardTitle}>
        {model.display_name}
        {recommended && <Badge variant="success">Recommended for this computer</Badge>}
      </div>
      {model.purpose !== '' && <span className={styles.muted}>{model.purpose}</span>}
      {model.quants.map((quant) => (
        <QuantRow key={quant.quant} model={model} quant={quant} />
      ))}
      <div>
        <button type="button" className={styles.linkButton} onClick={() => setLicenseOpen(true)}>
          License: {model.license}
        </button>
      </div>
      {licenseOpen && <LicenseDialog modelName={model.display_name} license={model.license} licenseUrl={model.license_url} onClose={() => setLicenseOpen(false)} />}
    </div>
  );
}
