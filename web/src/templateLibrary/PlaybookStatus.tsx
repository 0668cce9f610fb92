// A playbook template's format check: the back end inspects the file as saved, again whenever its
// path or modification time changes; the newest answer wins.

import { useEffect, useState } from 'react';
import { playbooks } from '../ipc/api';
import { diagnosticText, positionCount, type PlaybookInspection } from '../playbookCheck/api';
import styles from './TemplateLibrary.module.css';

type Status = { readonly kind: 'checking' } | { readonly kind: 'failed' } | { readonly kind: 'inspected'; readonly inspection: PlaybookInspection };

export function PlaybookStatus({ path, modifiedMs }: { readonly path: string; readonly modifiedMs: number | null }) {
  const [status, setStatus] = useState<Status>({ kind: 'checking' });

  useEffect(() => {
    let alive = true;
    setStatus({ kind: 'checking' });
    playbooks.inspect(path).then(
      (answer) => {
        const inspection = answer as PlaybookInspection | null;
        if (!alive) return;
        setStatus(inspection !== null && typeof inspection === 'object' && inspection.playbook !== undefined ? { kind: 'inspected', inspection } : { kind: 'failed' });
      },
      () => alive && setStatus({ kind: 'failed' }),
    );
    return () => {
      alive = false;
    };
  }, [path, modifiedMs]);

  let content;
  if (status.kind === 'checking') content = <p className={styles.hint}>Checking the file…</p>;
  else if (status.kind === 'failed') content = <p className={styles.error}>This file could not be checked.</p>;
  else {
    const { positions, errors, warnings } = status.inspection.playbook;
    const clean = errors.length === 0 && warnings.length === 0;
    content = (
      <>
        <p className={styles.statusLine}>
          {positionCount(positions.length)}
          {clean && ' · No format problems.'}
        </p>
        {errors.length > 0 && (
          <ul className={styles.diagnostics} aria-label="Errors">
            {errors.map((diagnostic, index) => (
              <li key={index} className={styles.error}>
                {diagnosticText(diagnostic, positions)}
              </li>
            ))}
          </ul>
        )}
        {warnings.length > 0 && (
          <ul className={styles.diagnostics} aria-label="Warnings">
            {warnings.map((diagnostic, index) => (
              <li key={index} className={styles.hint}>
                {diagnosticText(diagnostic, positions)}
              </li>
            ))}
          </ul>
        )}
      </>
    );
  }
  return (
    <div className={styles.status} data-testid="playbook-status">
      {content}
      <p className={styles.hint}>Checked as saved. Playbook Check asks you to review a playbook again after every change.</p>
    </div>
  );
}
