// "Open-source licenses": the icon set's row first, then one row per package, component and
// library the program carries or is linked with, each with its full licence text on demand. The
// texts are long, so the list is a part of the page of its own, loaded when the section opens.

import { useEffect, useState } from 'react';
import styles from '../Settings.module.css';

type LicenceRows = (typeof import('virtual:ostrel-licences'))['default'];

export function LicencesBlock() {
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set());
  const [licences, setLicences] = useState<LicenceRows>([]);
  useEffect(() => {
    let alive = true;
    import('virtual:ostrel-licences').then(
      (module) => alive && setLicences(module.default),
      (error: unknown) => console.error('[about] the licence list could not be loaded:', error),
    );
    return () => {
      alive = false;
    };
  }, []);
  const toggle = (name: string) =>
    setOpen((current) => {
      const next = new Set(current);
      if (next.has(name)) next.delete(name);
      else next.add(name);
      return next;
    });
  return (
    <div className={styles.group}>
      <h2 className={styles.groupTitle}>Open-source licenses</h2>
      <ul className={styles.licenceList} aria-label="Open-source licenses">
        {licences.map((row, index) => {
          const id = index === 0 ? 'lucide-license' : `license-${index}`;
          const shown = open.has(row.name);
          return (
            <li key={row.name}>
              <div className={styles.row}>
                <span className={styles.rowLabel}>{`${row.name} (${row.licence})`}</span>
                <button type="button" className={styles.button} aria-expanded={shown} aria-controls={id} onClick={() => toggle(row.name)}>
                  {shown ? 'Hide license' : 'View license'}
                </button>
              </div>
              {shown && (
                <pre id={id} className={styles.licenceText}>
                  {row.text}
                </pre>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
