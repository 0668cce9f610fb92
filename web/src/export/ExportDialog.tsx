// The "Export Document" dialog: PDF or HTML, title and date on or off. A successful export closes it;
// a failed or cancelled one leaves it open so that the user can try again.

import { useEffect, useState } from 'react';
import { Modal } from '../components/Modal';
import { SegmentedControl } from '../components/SegmentedControl';
import { Icon } from '../components/Icon';
import { getActiveEditor } from '../stores/activeEditor';
import { frontmatterRecord } from '../files/frontmatter';
import dialogStyles from '../dialogs/Dialog.module.css';
import { exportDocument, exportTitle } from './exportDocument';
import { useExportStore } from './exportStore';
import { isEmbeddableFont } from './proseFonts';
import type { ExportFormat } from './prePass';
import styles from './Export.module.css';

const FORMATS = [
  { value: 'pdf', label: 'PDF' },
  { value: 'html', label: 'HTML' },
] as const;

const DESCRIPTIONS: Readonly<Record<ExportFormat, string>> = { pdf: 'Print-ready document', html: 'Self-contained web page' };

/** Exports the document of the active editor; false when none is open. */
export async function exportActiveDocument(format: ExportFormat, includeMetadata: boolean): Promise<boolean> {
  const editor = getActiveEditor();
  if (editor === null) return false;
  const source = editor.getExportSource();
  const title = exportTitle(frontmatterRecord(source.frontmatter).title, source.filePath);
  return exportDocument(format, { includeMetadata }, source, title);
}

export function ExportDialog() {
  const open = useExportStore((state) => state.dialogOpen);
  const running = useExportStore((state) => state.isExporting);
  const close = useExportStore((state) => state.closeDialog);
  const [format, setFormat] = useState<ExportFormat>('pdf');
  const [includeMetadata, setIncludeMetadata] = useState(true);
  const [proseFont, setProseFont] = useState<string | null>(null);

  useEffect(() => {
    if (open) setProseFont(getActiveEditor()?.getExportSource().proseFont ?? null);
  }, [open]);

  const run = async () => {
    if (useExportStore.getState().isExporting) return;
    if (await exportActiveDocument(format, includeMetadata)) close();
  };

  const fontReplaced = format === 'pdf' && !isEmbeddableFont(proseFont);
  return (
    <Modal isOpen={open} onClose={close} title="Export Document">
      <div
        className={styles.body}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
            event.preventDefault();
            void run();
          }
        }}
      >
        <div className={styles.field}>
          <span className={styles.label}>Format</span>
          <SegmentedControl options={FORMATS} value={format} onChange={setFormat} aria-label="Format" />
          <span className={styles.hint}>{DESCRIPTIONS[format]}</span>
        </div>
        <label className={styles.option}>
          <input type="checkbox" checked={includeMetadata} onChange={(event) => setIncludeMetadata(event.target.checked)} />
          Include title and date
        </label>
        {fontReplaced && (
          <div className={styles.notice} role="note">
            <Icon name="alert-triangle" size={14} tint />
            <span>
              <strong>Font Notice:</strong> PDF export only supports embedded fonts (Liberation Sans, OpenDyslexic, Atkinson, Lexend). Your current font "{proseFont ?? ''}" will be replaced with Liberation Sans in the exported PDF.
            </span>
          </div>
        )}
        <div className={dialogStyles.actions}>
          <button type="button" className={dialogStyles.secondary} onClick={close}>
            Cancel
          </button>
          <button type="button" className={dialogStyles.primary} disabled={running} onClick={() => void run()} autoFocus>
            {running ? 'Exporting...' : 'Export'}
          </button>
        </div>
      </div>
    </Modal>
  );
}
