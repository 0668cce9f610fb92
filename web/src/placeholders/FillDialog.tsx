// The fill dialog: values for the placeholders by hand or one row per file from a CSV table, the
// output format and target, and the generation with its confirmation, progress and result. One
// dialog per page, drawn from the placeholders store; everything is reset when it opens. What it
// reads and computes lives in its hooks: the table (useCsvTable), the output's name
// (useOutputName), a series' plan (useSeriesPlan) and the generation (useGeneration).

import { useEffect, useMemo, useRef, useState } from 'react';
import { SegmentedControl } from '../components/SegmentedControl';
import { trapTab } from '../components/focusTrap';
import dialogStyles from '../dialogs/Dialog.module.css';
import { usePlaceholdersStore, type FillModal, type Placeholder } from './placeholdersStore';
import { EMPTY_CONFIRM_TEXT, FORMAT_LABELS, emptyConfirmTitle, planLine, plannedNames, seriesButtonLabel, seriesDefaultName, singleButtonLabel, type OutputFormat } from './outputNames';
import { fillSourceText, type Values } from './generate';
import { fillOrigin } from './fillOrigin';
import { FillFooter } from './FillFooter';
import { OutputControls } from './OutputControls';
import { SeriesPanel, seriesPanelError } from './SeriesPanel';
import { useCsvTable } from './useCsvTable';
import { useGeneration } from './useGeneration';
import { useOutputName } from './useOutputName';
import { useSeriesPlan } from './useSeriesPlan';
import { ValueFields } from './ValueFields';
import styles from './Placeholders.module.css';

type Mode = 'values' | 'csv';
const MODES = [
  { value: 'values', label: 'Enter values' },
  { value: 'csv', label: 'From a CSV file' },
] as const;
const FORMATS = (['md', 'pdf', 'html'] as const).map((value) => ({ value, label: FORMAT_LABELS[value] }));

const NO_PLACEHOLDERS: readonly Placeholder[] = [];

export function FillDialog() {
  const modal = usePlaceholdersStore((state) => state.modal);
  if (!modal.isOpen || modal.documentId === null) return null;
  return <FillDialogBody key={modal.documentId} modal={modal} />;
}

function FillDialogBody({ modal }: { readonly modal: FillModal }) {
  const documentId = modal.documentId!;
  const source = modal.source;
  const extraction = usePlaceholdersStore((state) => state.extractedByDocument[documentId]);
  const placeholderList = extraction?.placeholders ?? NO_PLACEHOLDERS;
  const extracting = modal.isExtracting;
  const boxRef = useRef<HTMLDivElement>(null);
  const [origin] = useState(() => fillOrigin(source));

  const [mode, setMode] = useState<Mode>(source?.csv !== undefined ? 'csv' : 'values');
  const [format, setFormat] = useState<OutputFormat>(source?.output ?? 'md');
  const [withCopy, setWithCopy] = useState(false);
  const [values, setValues] = useState<Record<string, string>>({});
  const [markEmpty, setMarkEmpty] = useState(false);
  const [confirming, setConfirming] = useState(false);

  const names = useMemo(() => placeholderList.map((placeholder) => placeholder.name), [placeholderList]);
  const series = mode === 'csv';
  const csv = useCsvTable(source, names, series);
  const rows = csv.rows;

  // The typed name filled with the values (by hand) or the first row (series).
  const fillValues: Values = useMemo(() => {
    if (series) return rows?.rows[0] ?? {};
    return Object.fromEntries(Object.entries(values).filter(([, value]) => value.trim() !== ''));
  }, [series, rows, values]);
  const defaultName = series ? seriesDefaultName(origin.defaults.filename, rows?.firstMapped ?? names[0] ?? null) : origin.defaults.filename;
  const output = useOutputName({ origin, series, defaultName, format, fillValues }, source?.output ?? 'md');
  const { name, folder, target } = output;
  const changeFormat = (next: OutputFormat) => {
    setFormat(next);
    output.followFormat(next);
  };

  const { plan, error: planError, usable, usableCount } = useSeriesPlan({ series, rows: rows?.rows ?? null, folder, name, withCopy, format, playbook: origin.playbook });
  const withMarkdownCopy = withCopy && format !== 'md';

  const generation = useGeneration(() => usePlaceholdersStore.getState().closeModal());
  const { writing, failure, result } = generation;
  const close = () => {
    if (!writing) usePlaceholdersStore.getState().closeModal();
  };

  const blank = placeholderList.filter((placeholder) => (values[placeholder.name] ?? '').trim() === '');
  const seriesError = series ? seriesPanelError(csv.table, csv.file?.error ?? null) : null;
  const noPlaceholders = !extracting && placeholderList.length === 0 && source === null;
  const canGenerate = target !== null && !extracting && !writing && (!series || (seriesError === null && rows !== null && usableCount > 0));

  const readSource = () => fillSourceText(modal.text, origin.savedPath, source?.text ?? null);
  const shared = { format, withCopy: withMarkdownCopy, playbook: origin.playbook, sourcePath: origin.savedPath };

  const runSingle = () => {
    if (target === null) return;
    setConfirming(false);
    void generation.runSingle({ ...shared, values: fillValues, folder: target.folder, filename: target.filename }, readSource);
  };

  const runSeries = () => {
    if (target === null || rows === null || plan === null) return;
    const chosen = usable.flatMap((ok, index) => (ok ? [index] : []));
    void generation.runSeries(
      {
        ...shared,
        rows: chosen.map((index) => rows.rows[index]!),
        filenames: chosen.map((index) => plan.files[index]!.filename),
        copyNames: chosen.map((index) => plan.copies?.[index]?.filename ?? null),
        folder: target.folder,
      },
      readSource,
    );
  };

  const generate = () => {
    if (!canGenerate) return;
    if (series) runSeries();
    else if (blank.length > 0 && placeholderList.length > 0) {
      setMarkEmpty(true);
      setConfirming(true);
    } else runSingle();
  };

  useEffect(() => {
    const first = boxRef.current?.querySelector<HTMLElement>('input, button:not([aria-label="Close"])');
    first?.focus();
  }, [extracting]);

  let buttonLabel: string;
  if (writing) buttonLabel = 'Generating…';
  else if (series) buttonLabel = seriesButtonLabel(usableCount, withMarkdownCopy);
  else buttonLabel = singleButtonLabel(format, withMarkdownCopy);

  return (
    <div className={dialogStyles.backdrop} onMouseDown={(event) => event.target === event.currentTarget && !confirming && close()}>
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-label="Fill placeholders"
        className={styles.box}
        onKeyDown={(event) => {
          trapTab(event, boxRef.current);
          if (event.key === 'Escape') {
            event.stopPropagation();
            if (writing) return;
            if (confirming) setConfirming(false);
            else close();
          }
        }}
      >
        <div>
          <h2 className={dialogStyles.title}>Fill placeholders</h2>
          {source !== null && <p className={styles.subtitle}>From the template {source.label}</p>}
        </div>
        {extracting && (
          <div className={styles.section} data-testid="placeholder-skeleton">
            <div className={styles.skeleton} />
            <div className={styles.skeleton} />
            <div className={styles.skeleton} />
          </div>
        )}
        {noPlaceholders && <p className={styles.muted}>This document no longer contains placeholders.</p>}
        {!extracting && !noPlaceholders && result === null && (
          <>
            {placeholderList.length > 0 && (
              <div className={styles.inline}>
                <span>Values</span>
                <SegmentedControl options={MODES} value={mode} onChange={setMode} aria-label="Values" />
              </div>
            )}
            {!series && (
              <ValueFields
                placeholders={placeholderList}
                values={values}
                onChange={(placeholder, value) => setValues((current) => ({ ...current, [placeholder]: value }))}
                markEmpty={markEmpty}
                disabled={writing}
              />
            )}
            {series && (
              <SeriesPanel
                placeholders={placeholderList}
                fileName={csv.file?.name || null}
                table={csv.table}
                readError={csv.file?.error ?? null}
                mapping={csv.mapping}
                onMappingChange={csv.mapColumn}
                onChooseFile={source?.csv !== undefined ? null : () => void csv.chooseFile(origin.savedPath, folder)}
                disabled={writing}
              />
            )}
            <div className={styles.inline}>
              <span>Save as</span>
              <SegmentedControl options={FORMATS} value={format} onChange={changeFormat} aria-label="Save as" />
              {format !== 'md' && (
                <label className={styles.inline}>
                  <input type="checkbox" checked={withCopy} disabled={writing} onChange={(event) => setWithCopy(event.target.checked)} />
                  Also keep the Markdown file
                </label>
              )}
            </div>
            <OutputControls
              series={series}
              name={name}
              onNameChange={output.typeName}
              filledName={output.filled}
              folder={folder}
              onFolderChange={output.setFolder}
              error={output.error}
              disabled={writing}
            />
            {series && plan !== null && rows !== null && (
              <p className={styles.muted} data-testid="series-plan">
                {planLine(plan.files, usable)} {plannedNames(plan.files, usable)}
              </p>
            )}
            {series && planError !== null && <p className={styles.error}>{planError}</p>}
            {failure !== null && (
              <p className={styles.error} role="alert">
                {failure}
              </p>
            )}
          </>
        )}
        {result !== null && (
          <div className={styles.result} data-testid="series-result">
            {result.lines.map((line, index) => (
              <div key={index}>{line}</div>
            ))}
          </div>
        )}
        {confirming && (
          <div className={styles.confirm} role="alertdialog" aria-label={emptyConfirmTitle(blank.length)}>
            <strong>{emptyConfirmTitle(blank.length)}</strong>
            <span className={styles.muted}>{EMPTY_CONFIRM_TEXT}</span>
            <div className={dialogStyles.actions}>
              <button type="button" className={dialogStyles.secondary} autoFocus onClick={() => setConfirming(false)}>
                Back
              </button>
              <button type="button" className={dialogStyles.primary} onClick={runSingle}>
                Generate with empty
              </button>
            </div>
          </div>
        )}
        <FillFooter
          progress={generation.progress !== null && writing && format !== 'md' ? generation.progress : null}
          onStop={generation.stop}
          result={result}
          folder={folder}
          writing={writing}
          onClose={close}
          generateLabel={noPlaceholders ? null : buttonLabel}
          canGenerate={canGenerate && !confirming}
          onGenerate={generate}
        />
      </div>
    </div>
  );
}
