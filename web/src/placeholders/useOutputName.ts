// The output's name and folder. Until the user types a name of their own, the name follows the
// mode, the table's first mapped column and the format, and a proposed name that is taken in the
// folder gives way to the first free one. The name is shown filled with the values (by hand) or
// the first row (series); `filled` is null while that is computed.

import { useEffect, useState } from 'react';
import { placeholders as placeholdersApi } from '../ipc/api';
import type { FillOrigin } from './fillOrigin';
import type { Values } from './generate';
import { outputError, withFormatExtension, type OutputFormat } from './outputNames';

export interface OutputNameInputs {
  readonly origin: FillOrigin;
  readonly series: boolean;
  /** The name proposed for this mode and mapping, before its format's extension. */
  readonly defaultName: string;
  readonly format: OutputFormat;
  readonly fillValues: Values;
}

export function useOutputName({ origin, series, defaultName, format, fillValues }: OutputNameInputs, initialFormat: OutputFormat) {
  const [name, setName] = useState(() => withFormatExtension(origin.defaults.filename, initialFormat, origin.playbook));
  const [touched, setTouched] = useState(false);
  const [folder, setFolder] = useState(origin.defaults.directory ?? '');
  const [filled, setFilled] = useState<string | null>(null);

  useEffect(() => {
    if (!touched) setName(withFormatExtension(defaultName, format, origin.playbook));
  }, [defaultName, touched, format, origin.playbook]);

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

  useEffect(() => {
    const where = folder.trim();
    if (touched || series || filled === null || filled !== name || where === '') return undefined;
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
  }, [touched, series, filled, name, folder]);

  const error = filled === null ? null : outputError(name, filled, folder, series);
  return {
    name,
    folder,
    setFolder,
    filled,
    error,
    /** Where the file goes, once its name is filled and valid. */
    target: filled !== null && error === null ? { folder: folder.trim(), filename: filled } : null,
    /** A name the user typed: it no longer follows the defaults. */
    typeName(next: string): void {
      setTouched(true);
      setName(next);
    },
    /** Gives the name the extension of a newly chosen format. */
    followFormat(next: OutputFormat): void {
      setName((current) => withFormatExtension(current, next, origin.playbook));
    },
  };
}
