// The plan of a series: the file each row makes (and its Markdown copy), asked 250 ms after the
// last change of the rows, the folder, the name or the format; only the newest answer counts. A
// row is usable when its file (and its copy) can be written.

import { useEffect, useState } from 'react';
import { placeholders as placeholdersApi } from '../ipc/api';
import type { Values } from './generate';
import { withFormatExtension, type OutputFormat, type PlannedFile } from './outputNames';

export const PLAN_DEBOUNCE_MS = 250;

export interface SeriesPlan {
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

export interface SeriesPlanInputs {
  readonly series: boolean;
  readonly rows: readonly Values[] | null;
  readonly folder: string;
  readonly name: string;
  readonly withCopy: boolean;
  readonly format: OutputFormat;
  readonly playbook: boolean;
}

export function useSeriesPlan({ series, rows, folder, name, withCopy, format, playbook }: SeriesPlanInputs) {
  const [plan, setPlan] = useState<SeriesPlan | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    setPlan(null);
    setError(null);
    if (!series || rows === null || folder.trim() === '' || name.trim() === '') return undefined;
    let live = true;
    const timer = setTimeout(() => {
      const copyName = withFormatExtension(name, 'md', playbook);
      Promise.all([placeholdersApi.planSeries(folder.trim(), name, [...rows]), withCopy && format !== 'md' ? placeholdersApi.planSeries(folder.trim(), copyName, [...rows]) : Promise.resolve(null)]).then(
        ([files, copies]) => live && setPlan({ files: planList(files), copies: copies === null ? null : planList(copies) }),
        (failure: unknown) => live && setError(failure instanceof Error ? failure.message : String(failure)),
      );
    }, PLAN_DEBOUNCE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [series, rows, folder, name, withCopy, format, playbook]);

  const usable = plan === null ? [] : plan.files.map((entry, index) => entry.error === null && (plan.copies === null || plan.copies[index]?.error === null));
  return { plan, error, usable, usableCount: usable.filter(Boolean).length };
}
