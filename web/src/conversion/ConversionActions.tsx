// The buttons of the conversion flow: "Open Markdown" or "Convert to Markdown" for a convertible
// foreign file, "View Source" and "Re-convert" for a Markdown copy with a known source, and the right
// panel's call to action beside a preview.

import { useEffect } from 'react';
import { isConvertibleFile, isPreviewableFile, isVirtualPath, lastSegment } from '../files/fileKinds';
import { useDocumentsStore } from '../stores/documentsStore';
import { usePairingStore } from './pairingStore';
import { convertFile, reconvertFile, refreshPairing } from './pageConversion';
import styles from './Conversion.module.css';

/** Keeps the pairing in step with the selected path. */
export function usePairingSync(path: string | null): void {
  useEffect(() => {
    void refreshPairing(path);
  }, [path]);
}

/** Whether a path gets the convert call to action (and no chat panel). */
export const offersConversion = (path: string | null): path is string => path !== null && !isVirtualPath(path) && isPreviewableFile(path) && isConvertibleFile(path);

const open = (path: string) => useDocumentsStore.getState().selectDocument(path);

function ConvertOrOpenButton({ path }: { readonly path: string }) {
  const converted = usePairingStore((state) => (state.path === path ? state.converted : null));
  if (converted !== null)
    return (
      <button type="button" className={styles.primary} onClick={() => open(converted)}>
        Open Markdown
      </button>
    );
  return (
    <button type="button" className={styles.primary} onClick={() => void convertFile(path)}>
      Convert to Markdown
    </button>
  );
}

/** The top bar's conversion buttons for the selected path (nothing for other paths). */
export function TopBarConversionActions({ path }: { readonly path: string | null }) {
  const source = usePairingStore((state) => (state.path === path ? state.source : null));
  if (offersConversion(path)) return <ConvertOrOpenButton path={path} />;
  if (path === null || source === null) return null;
  return (
    <span className={styles.actions}>
      <button type="button" className={styles.secondary} title={`View original ${lastSegment(source)}`} onClick={() => open(source)}>
        View Source
      </button>
      <button type="button" className={styles.secondary} title="Re-convert from source file (replaces current content)" onClick={() => void reconvertFile(path, source)}>
        Re-convert
      </button>
    </span>
  );
}

/** The right panel beside the preview of a convertible file. */
export function ConvertCallToAction({ path }: { readonly path: string }) {
  return (
    <div className={styles.callToAction} data-testid="convert-call-to-action">
      <p>Convert to Markdown to start working with AI</p>
      <ConvertOrOpenButton path={path} />
    </div>
  );
}
