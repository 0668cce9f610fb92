// The series panel of the fill dialog: the table file, its row count or error, and which column
// fills each placeholder.

import { MAX_SERIES_ROWS, TABLE_NO_ROWS, rowsWithEmptyCells, tooManyRows, unfilledNotice, unfilledPlaceholders, unusedHeaders, type ColumnMapping, type Table } from './table';
import type { Placeholder } from './placeholdersStore';
import styles from './Placeholders.module.css';
import dialogStyles from '../dialogs/Dialog.module.css';

export interface SeriesPanelProps {
  readonly placeholders: readonly Placeholder[];
  readonly fileName: string | null;
  readonly table: Table | null;
  readonly readError: string | null;
  readonly mapping: ColumnMapping;
  readonly onMappingChange: (name: string, column: number | null) => void;
  readonly onChooseFile: (() => void) | null;
  readonly disabled: boolean;
}

/** The panel's error: the read or parse error, too many rows, or no rows. */
export function seriesPanelError(table: Table | null, readError: string | null): string | null {
  if (readError !== null) return readError;
  if (table === null) return null;
  if (table.rows.length > MAX_SERIES_ROWS) return tooManyRows(table.rows.length);
  if (table.rows.length === 0) return TABLE_NO_ROWS;
  return null;
}

export function SeriesPanel(props: SeriesPanelProps) {
  const { table, mapping } = props;
  const error = seriesPanelError(table, props.readError);
  const unused = table === null ? [] : unusedHeaders(table.headers, mapping);
  const emptyRows = table === null ? 0 : rowsWithEmptyCells(table, mapping);
  const unfilled = table === null || error !== null ? null : unfilledNotice(unfilledPlaceholders(props.placeholders.map((placeholder) => placeholder.name), mapping));
  return (
    <div className={styles.section} data-testid="series-panel">
      <div className={styles.inline}>
        {props.onChooseFile !== null && (
          <button type="button" className={dialogStyles.secondary} disabled={props.disabled} onClick={props.onChooseFile}>
            {props.fileName === null ? 'Choose a CSV file…' : 'Change file…'}
          </button>
        )}
        {props.fileName !== null && table !== null && (
          <span className={styles.muted}>
            {props.fileName} · {table.rows.length === 1 ? '1 row' : `${table.rows.length} rows`}
          </span>
        )}
      </div>
      {table === null && error === null && <span className={styles.hint}>The first row of the table names the columns, for example CLIENT_NAME or Client name.</span>}
      {error !== null && (
        <span className={styles.error} role="alert">
          {error}
        </span>
      )}
      {table !== null &&
        props.placeholders.map((placeholder) => (
          <label key={placeholder.name} className={styles.row}>
            <span className={styles.name}>{placeholder.name}</span>
            <span />
            <select
              className={styles.select}
              aria-label={`Column for ${placeholder.name}`}
              disabled={props.disabled}
              value={mapping[placeholder.name] === null || mapping[placeholder.name] === undefined ? '' : String(mapping[placeholder.name])}
              onChange={(event) => props.onMappingChange(placeholder.name, event.target.value === '' ? null : Number(event.target.value))}
            >
              <option value="">Leave as placeholder</option>
              {table.headers.map((header, column) => (
                <option key={column} value={String(column)}>
                  {header === '' ? `Column ${column + 1}` : header}
                </option>
              ))}
            </select>
          </label>
        ))}
      {unfilled !== null && (
        <span className={styles.warning} role="status" data-testid="unfilled-placeholders">
          {unfilled}
        </span>
      )}
      {unused.length > 0 && <span className={styles.muted}>Not used: {unused.join(', ')}</span>}
      {emptyRows > 0 && <span className={styles.muted}>{emptyRows === 1 ? '1 row has' : `${emptyRows} rows have`} empty cells; their placeholders stay in the file.</span>}
    </div>
  );
}
