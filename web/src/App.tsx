import { useEffect, useState } from 'react';
import { errorText, invoke } from './ipc';

type ChannelState = { kind: 'loading' } | { kind: 'ready'; channel: string } | { kind: 'failed'; message: string };

export function App() {
  const [state, setState] = useState<ChannelState>({ kind: 'loading' });

  useEffect(() => {
    let active = true;
    invoke<string>('get_distribution_channel')
      .then((channel) => active && setState({ kind: 'ready', channel }))
      .catch((error: unknown) => active && setState({ kind: 'failed', message: errorText(error) }));
    return () => {
      active = false;
    };
  }, []);

  return (
    <main>
      {state.kind === 'ready' && <p data-testid="channel">Distribution channel: {state.channel}</p>}
      {state.kind === 'failed' && <p data-testid="error">{state.message}</p>}
    </main>
  );
}
