// The fill dialog: values for the placeholders by hand or one row per file from a CSV table, the
// output format and target, and the generation with its confirmation, progress and result. One
// dialog per page, drawn from the placeholders store; everything is reset when it opens.

import { useEffect, useMemo, useRef, useState } from 'react';
import { SegmentedControl } from '../components/SegmentedControl';
import { trapTab } from '../components/focusTrap';
import dialogStyles from '../dialogs/Dialog.module.css';
import { placeholders as placeholdersApi } from '../ipc/api';
import { revealInFinder } from '../ipc/files';
import { REVEAL_ACTION_LABEL } from '../files/platform';
import { isPlaybookPath } from '../files/fileKinds';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { usePlaceholdersStore, type FillModal, type Placeholder } from './placeholdersStore';
import { parentFolder } from '../files/roots';
import { mapColumns, pickTableFile, seriesRows, tableFromCsvText, type ColumnMapping, type Table } from './table';
import {
  EMPTY_CONFIRM_TEXT,
  FORMAT_LABELS,
  defaultOutput,
  emptyConfirmTitle,
  outputError,
  planLine,
  plannedNames,
  seriesButtonLabel,
  seriesDefaultName,
  seriesResultText,
  singleButtonLabel,
  withFormatExtension,
  type OutputFormat,
  type PlannedFile,
} from './outputNames';
import { fillSourceText, generateOne, generateSeries, type Values } from './generate';
import { OutputControls } from './OutputControls';
import { SeriesPanel, seriesPanelError } from './SeriesPanel';
import styles from './Placeholders.module.css';

type Mode = 'values' | 'csv';
const MODES = [
  { value: 'values', label: 'Enter values' },
  { value: 'csv', label: 'From a CSV file' },
] as const;
const FORMATS = (['md', 'pdf', 'html'] as const).map((value) => ({ value, label: FORMAT_LABELS[value] }));
export const PLAN_DEBOUNCE_MS = 250;

const NO_PLACEHOLDERS: readonly Placeholder[] = [];

export function FillDialog() {
  const modal = usePlaceholdersStore((state) => state.modal);
  if (!modal.isOpen || modal.documentId === null) return null;
  return <FillDialogBody key={modal.documentId} modal={modal} />;
}

interface SeriesResult {
  readonly lines: readonly string[];
  readonly firstPath: string | null;
}

interface Plan {
  readonly files: readonly PlannedFile[];
  readonly copies: readonly PlannedFile[] | null;
}

function planList(answer: unknown): PlannedFile[] {
  return (Array.isArray(answer) ? answer : []).map((entry: Partial<PlannedFile> | null) => ({
    filename: String(entry?.filename ?? ''),
    error: typeof entry?.error === 'string' ? entry.error : null,
    renamed: entry?.renamed === true,
  }));
}

function FillDialogBody({ modal }: { readonly modal: FillModal }) {
  const documentId = modal.documentId!;
  const source = modal.source;
  const extraction = usePlaceholdersStore((state) => state.extractedByDocument[documentId]);
  const placeholderList = extraction?.placeholders ?? NO_PLACEHOLDERS;
  const extracting = modal.isExtracting;
  const boxRef = useRef<HTMLDivElement>(null);

  // What the dialog was opened on: the file shown in the editor when it is not a template.
  const [origin] = useState(() => {
    const current = useCurrentDocumentStore.getState();
    const filePath = source === null ? current.filePath : null;
    const draftTitle = filePath !== null && filePath.startsWith('virtual://') ? (useVirtualDocumentsStore.getState().getEntry(filePath)?.title ?? null) : null;
    const defaults = source !== null ? { filename: source.defaultFilename, directory: source.defaultDirectory } : defaultOutput(filePath, draftTitle);
    const playbook = source !== null ? /\.playbook\.md$/i.test(source.defaultFilename) : filePath !== null && isPlaybookPath(filePath);
    return { filePath, savedPath: filePath !== null && !filePath.startsWith('virtual://') ? filePath : null, defaults, playbook };
  });

  const [mode, setMode] = useState<Mode>(source?.csv !== undefined ? 'csv' : 'values');
  const [format, setFormat] = useState<OutputFormat>(source?.output ?? 'md');
  const [withCopy, setWithCopy] = useState(false);
  const [values, setValues] = useState<Record<string, string>>({});
  const [markEmpty, setMarkEmpty] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [name, setName] = useState(() => withFormatExtension(origin.defaults.filename, source?.output ?? 'md', origin.playbook));
  const [nameTouched, setNameTouched] = useState(false);
  const [folder, setFolder] = useState(origin.defaults.directory ?? '');
  const [tableFile, setTableFile] = useState<{ name: string; table: Table | null; error: string | null } | null>(() => {
    if (source?.csv === undefined) return null;
    const parsed = tableFromCsvText(source.csv.text);
    return 'error' in parsed ? { name: source.csv.name, table: null, error: parsed.error } : { name: source.csv.name, table: parsed, error: null };
  });
  const [mapping, setMapping] = useState<ColumnMapping>({});
  const [filled, setFilled] = useState<string | null>(null);
  const [plan, setPlan] = useState<Plan | null>(null);
  const [planError, setPlanError] = useState<string | null>(null);
  const [writing, setWriting] = useState(false);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [result, setResult] = useState<SeriesResult | null>(null);
  const stopRequested = useRef(false);

  const names = useMemo(() => placeholderList.map((placeholder) => placeholder.name), [placeholderList]);
  const table = tableFile?.table ?? null;
  const series = mode === 'csv';

  useEffect(() => {
    setMapping(table === null ? {} : mapColumns(names, table.headers));
  }, [table, names]);

  const rows = useMemo(() => (series ? seriesRows(table, names, mapping) : null), [series, table, names, mapping]);

  // The default name follows the mode and the mapping until the user types a name of their own.
  const defaultName = series ? seriesDefaultName(origin.defaults.filename, rows?.firstMapped ?? names[0] ?? null) : origin.defaults.filename;
  useEffect(() => {
    if (!nameTouched) setName(withFormatExtension(defaultName, format, origin.playbook));
  }, [defaultName, nameTouched, format, origin.playbook]);

  const changeFormat = (next: OutputFormat) => {
    setFormat(next);
    setName((current) => withFormatExtension(current, next, origin.playbook));
  };

  // The typed name filled with the values (by hand) or the first row (series); none while computing.
  const fillValues: Values = useMemo(() => {
    if (series) return rows?.rows[0] ?? {};
    return Object.fromEntries(Object.entries(values).filter(([, value]) => value.trim() !== ''));
  }, [series, rows, values]);
  useEffect(() => {
    setFilled(null);
    let live = true;
    placeholdersApi.apply(name, fillValues).then(
      (answer) => live && setFilled(typeof answer === 'string' ? answer : name),
      () => live && setFilled(name),
    );
    return () => {
      live = false;
    };
  }, [name, fillValues]);

  // A proposed name (not one the user typed) that is taken in the folder gives way to the first free one.
  useEffect(() => {
    const where = folder.trim();
    if (nameTouched || series || filled === null || filled !== name || where === '') return undefined;
    let live = true;
    void (async () => {
      const exists = await placeholdersApi.targetExists(where, name).catch(() => false);
      if (!live || exists !== true) return;
      const free = await placeholdersApi.suggestUniqueFilename(where, name).catch(() => null);
      if (live && typeof free === 'string' && free !== '' && free !== name) setName(free);
    })();
    return () => {
      live = false;
    };
  }, [nameTouched, series, filled, name, folder]);

  const nameError = filled === null ? null : outputError(name, filled, folder, series);
  const target = filled !== null && nameError === null ? { folder: folder.trim(), filename: filled } : null;

  // The series plan, 250 ms after the last change; only the newest answer counts.
  const planRows = rows?.rows ?? null;
  useEffect(() => {
    setPlan(null);
    setPlanError(null);
    if (!series || planRows === null || folder.trim() === '' || name.trim() === '') return undefined;
    let live = true;
    const timer = setTimeout(() => {
      const copyName = withFormatExtension(name, 'md', origin.playbook);
      Promise.all([placeholdersApi.planSeries(folder.trim(), name, [...planRows]), withCopy && format !== 'md' ? placeholdersApi.planSeries(folder.trim(), copyName, [...planRows]) : Promise.resolve(null)]).then(
        ([files, copies]) => live && setPlan({ files: planList(files), copies: copies === null ? null : planList(copies) }),
        (error: unknown) => live && setPlanError(error instanceof Error ? error.message : String(error)),
      );
    }, PLAN_DEBOUNCE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [series, planRows, folder, name, withCopy, format, origin.playbook]);

  const usable = plan === null ? [] : plan.files.map((entry, index) => entry.error === null && (plan.copies === null || plan.copies[index]?.error === null));
  const usableCount = usable.filter(Boolean).length;
  const withMarkdownCopy = withCopy && format !== 'md';

  const blank = placeholderList.filter((placeholder) => (values[placeholder.name] ?? '').trim() === '');
  const seriesError = series ? seriesPanelError(table, tableFile?.error ?? null) : null;
  const noPlaceholders = !extracting && placeholderList.length === 0 && source === null;
  const canGenerate = target !== null && !extracting && !writing && (!series || (seriesError === null && rows !== null && usableCount > 0));

  const close = () => {
    if (!writing) usePlaceholdersStore.getState().closeModal();
  };

  const sourceText = () => fillSourceText(modal.text, origin.savedPath, source?.text ?? null);

  const runSingle = async () => {
    if (target === null) return;
    setConfirming(false);
    setWriting(true);
    setFailure(null);
    const message = await generateOne({
      sourceText: await sourceText(),
      values: fillValues,
      folder: target.folder,
      filename: target.filename,
      format,
      withCopy: withMarkdownCopy,
      playbook: origin.playbook,
      sourcePath: origin.savedPath,
    });
    setWriting(false);
    if (message === null) usePlaceholdersStore.getState().closeModal();
    else setFailure(message);
  };

  const runSeries = async () => {
    if (target === null || rows === null || plan === null) return;
    const chosen = usable.flatMap((ok, index) => (ok ? [index] : []));
    stopRequested.current = false;
    setWriting(true);
    setFailure(null);
    const outcome = await generateSeries({
      sourceText: await sourceText(),
      rows: chosen.map((index) => rows.rows[index]!),
      filenames: chosen.map((index) => plan.files[index]!.filename),
      copyNames: chosen.map((index) => plan.copies?.[index]?.filename ?? null),
      folder: target.folder,
      format,
      withCopy: withMarkdownCopy,
      playbook: origin.playbook,
      sourcePath: origin.savedPath,
      shouldStop: () => stopRequested.current,
      onProgress: (done, total) => setProgress({ done, total }),
    });
    setWriting(false);
    setProgress(null);
    if ('message' in outcome) setFailure(outcome.message);
    else setResult({ lines: [...seriesResultText(outcome), ...(outcome.created.length > 0 ? [`In ${target.folder}`] : [])], firstPath: outcome.created[0]?.createdPath ?? null });
  };

  const generate = () => {
    if (!canGenerate) return;
    if (series) void runSeries();
    else if (blank.length > 0 && placeholderList.length > 0) {
      setMarkEmpty(true);
      setConfirming(true);
    } else void runSingle();
  };

  const chooseFile = async () => {
    // The table usually lies beside the document (or where the files are to go).
    const start = origin.savedPath !== null ? parentFolder(origin.savedPath) : folder.trim() === '' ? null : folder.trim();
    const picked = await pickTableFile(start).catch(() => null);
    if (picked === null) return;
    if ('error' in picked) {
      setTableFile({ name: tableFile?.name ?? '', table: null, error: picked.error });
      return;
    }
    const parsed = tableFromCsvText(picked.text);
    setTableFile('error' in parsed ? { name: picked.name, table: null, error: parsed.error } : { name: picked.name, table: parsed, error: null });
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
            {!series &&
              placeholderList.map((placeholder, index) => {
                const count = placeholder.occurrences.length;
                const isDate = placeholder.placeholderType === 'date';
                const empty = markEmpty && (values[placeholder.name] ?? '').trim() === '';
                return (
                  <label key={placeholder.name} className={styles.row}>
                    <span className={styles.name}>
                      {placeholder.name}
                      {placeholder.placeholderType !== 'text' && <span className={styles.chip}>{placeholder.placeholderType}</span>}
                      {empty && (
                        <span className={styles.emptyTag} aria-label="Empty field">
                          empty
                        </span>
                      )}
                    </span>
                    <span className={styles.count} title={`Appears ${count} ${count === 1 ? 'time' : 'times'} in the document`}>
                      × {count}
                    </span>
                    <input
                      className={styles.input}
                      type={isDate ? 'date' : 'text'}
                      placeholder={placeholder.name}
                      value={values[placeholder.name] ?? ''}
                      disabled={writing}
                      autoFocus={index === 0}
                      onChange={(event) => setValues((current) => ({ ...current, [placeholder.name]: event.target.value }))}
                    />
                  </label>
                );
              })}
            {series && (
              <SeriesPanel
                placeholders={placeholderList}
                fileName={tableFile?.name || null}
                table={table}
                readError={tableFile?.error ?? null}
                mapping={mapping}
                onMappingChange={(placeholder, column) => setMapping((current) => ({ ...current, [placeholder]: column }))}
                onChooseFile={source?.csv !== undefined ? null : () => void chooseFile()}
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
              onNameChange={(next) => {
                setNameTouched(true);
                setName(next);
              }}
              filledName={filled}
              folder={folder}
              onFolderChange={setFolder}
              error={nameError}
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
              <button type="button" className={dialogStyles.primary} onClick={() => void runSingle()}>
                Generate with empty
              </button>
            </div>
          </div>
        )}
        <div className={styles.footer}>
          {progress !== null && writing && format !== 'md' ? (
            <>
              <span className={styles.progress} data-testid="series-progress">
                {progress.done} of {progress.total}
              </span>
              <button type="button" className={dialogStyles.secondary} onClick={() => (stopRequested.current = true)}>
                Stop
              </button>
            </>
          ) : result !== null ? (
            <>
              <button
                type="button"
                className={dialogStyles.secondary}
                onClick={() => void revealInFinder(result.firstPath ?? folder.trim()).catch((error: unknown) => console.warn('[placeholders] reveal failed', error))}
              >
                {REVEAL_ACTION_LABEL}
              </button>
              <button type="button" className={dialogStyles.primary} autoFocus onClick={close}>
                Done
              </button>
            </>
          ) : (
            <>
              <button type="button" className={dialogStyles.secondary} disabled={writing} onClick={close}>
                Cancel
              </button>
              {!noPlaceholders && (
                <button type="button" className={dialogStyles.primary} disabled={!canGenerate || confirming} onClick={generate}>
                  {buttonLabel}
                </button>
              )}
            </>
          )}
        </div>
      </div>
    </div>
  );
}
