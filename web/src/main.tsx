import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './theme/tokens.css';
import './theme/base.css';
import './theme/fonts.css';
import { installColorScheme } from './theme/colorScheme';
import { ipcClient } from './ipc/client';
import { App } from './app/App';

// The client takes the bridge token from the address before anything can change it.
ipcClient();
installColorScheme();

const rootElement = document.getElementById('root');
if (rootElement === null) throw new Error('The page has no #root element.');
createRoot(rootElement).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
