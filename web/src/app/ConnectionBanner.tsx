// What the page says while it cannot work with the back end: Ostrel not answering (the page waits for
// it and saves what was waiting), or Ostrel no longer knowing this page (a new address is pasted here,
// so that the page connects again without a reload and keeps every tab's unsaved text).

import { useState, useSyncExternalStore, type FormEvent } from 'react';
import { ipcClient } from '../ipc/client';
import { REFUSED_TEXT } from '../ipc/transport';
import { codeFromPastedAddress } from '../ipc/bridgeToken';
import { errorText } from '../ipc/answer';
import styles from './ConnectionBanner.module.css';

export const UNREACHABLE_BANNER = 'Ostrel is not running or does not answer. Unsaved changes stay in this page and are saved when it is back.';
export const REFUSED_BANNER = 'This page is no longer connected to Ostrel. Paste the address Ostrel printed to connect it again; unsaved changes stay in this page.';

function useConnection() {
  const client = ipcClient();
  return useSyncExternalStore(
    (notify) => client.onConnectionChange(notify),
    () => client.connection,
  );
}

export function ConnectionBanner() {
  const state = useConnection();
  const [address, setAddress] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The desktop window and its back end are one program: only a browser's page can lose its back end.
  if (state === 'connected' || ipcClient().kind !== 'bridge') return null;

  if (state === 'unreachable') {
    return (
      <div className={styles.banner} role="alert" data-testid="connection-banner">
        {UNREACHABLE_BANNER}
      </div>
    );
  }

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const code = codeFromPastedAddress(address);
    if (code === null) {
      setProblem('That is not an address Ostrel printed.');
      return;
    }
    setBusy(true);
    try {
      await ipcClient().connect(code);
      setAddress('');
      setProblem(null);
    } catch (error) {
      setProblem(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  const refusal = ipcClient().refusal;
  return (
    <form className={styles.banner} role="alert" data-testid="connection-banner" onSubmit={(event) => void submit(event)}>
      <span>{REFUSED_BANNER}</span>
      {refusal !== REFUSED_TEXT && <span className={styles.detail}>{refusal}</span>}
      <span className={styles.row}>
        <input
          className={styles.input}
          aria-label="Address Ostrel printed"
          placeholder="http://127.0.0.1:47390/?code=…"
          value={address}
          onChange={(event) => setAddress(event.target.value)}
        />
        <button className={styles.button} type="submit" disabled={busy}>
          Connect
        </button>
      </span>
      {problem !== null && <span className={styles.detail}>{problem}</span>}
    </form>
  );
}
