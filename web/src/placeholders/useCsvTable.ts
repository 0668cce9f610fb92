// The table of a series fill: the template's own CSV, or one the user picks (beside the document,
// or where the files are to go); its columns mapped to the placeholders, again whenever the table
// or the placeholders change; and its rows as values, in series mode.

import { useEffect, useMemo, useState } from 'react';
import { parentFolder } from '../files/roots';
import type { TemplateFillSource } from './placeholdersStore';
import { mapColumns, pickTableFile, seriesRows, tableFromCsvText, type ColumnMapping, type Table } from './table';

export interface TableFile {
  readonly name: string;
  readonly table: Table | null;
  readonly error: string | null;
}

function tableFile(name: string, text: string): TableFile {
  const parsed = tableFromCsvText(text);
  return 'error' in parsed ? { name, table: null, error: parsed.error } : { name, table: parsed, error: null };
}

export function useCsvTable(source: TemplateFillSource | null, names: readonly string[], series: boolean) {
  const [file, setFile] = useState<TableFile | null>(() => (source?.csv === undefined ? null : tableFile(source.csv.name, source.csv.text)));
  const [mapping, setMapping] = useState<ColumnMapping>({});
  const table = file?.table ?? null;

  useEffect(() => {
    setMapping(table === null ? {} : mapColumns(names, table.headers));
  }, [table, names]);

  const rows = useMemo(() => (series ? seriesRows(table, names, mapping) : null), [series, table, names, mapping]);

  /** Asks for a table, the picker starting in `savedPath`'s folder, else in `folder`. */
  const chooseFile = async (savedPath: string | null, folder: string) => {
    const start = savedPath !== null ? parentFolder(savedPath) : folder.trim() === '' ? null : folder.trim();
    const picked = await pickTableFile(start).catch(() => null);
    if (picked === null) return;
    if ('error' in picked) {
      setFile({ name: file?.name ?? '', table: null, error: picked.error });
      return;
    }
    setFile(tableFile(picked.name, picked.text));
  };

  const mapColumn = (placeholder: string, column: number | null) => setMapping((current) => ({ ...current, [placeholder]: column }));

  return { file, table, mapping, mapColumn, rows, chooseFile };
}
