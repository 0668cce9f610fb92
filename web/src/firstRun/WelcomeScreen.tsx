// The centre of the window when no tab is selected: the product's name, the three ways to start, and
// the card that points a user without an AI model to a download or to the cloud.

import { useState } from 'react';
import { reachableBinding } from '../keybindings/api';
import { ipcClient } from '../ipc/client';
import { toast } from 'sonner';
import { Icon } from '../components/Icon';
import { errorText } from '../ipc/answer';
import { isMacPlatform } from '../files/platform';
import { useModelsStore } from '../stores/modelsStore';
import { openSettings } from '../stores/openSettings';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useAuthStore, openSignInDialog } from '../auth/api';
import { openFolderFlow } from './EmptyState';
import { openDocumentFlow, newDocument } from '../documents/api';
import { dismissFirstRunCard, hasInstalledChatModel, isFirstRunCardDismissed, shouldShowFirstRunCard } from '../stores/firstRunCard';
import styles from './FirstRun.module.css';

/** The cloud when the user may use it (signed in), else the sign-in dialog; the mode stays until then. */
function chooseCloud(): void {
  if (useAuthStore.getState().user !== null) void useAiSettingsStore.getState().setLLMMode('cloud');
  else openSignInDialog();
}

function FirstRunCard() {
  const storage = useModelsStore((state) => state.storage);
  const signedIn = useAuthStore((state) => state.user !== null);
  const aiMode = useAiSettingsStore((state) => state.llmMode);
  const [dismissed, setDismissed] = useState(isFirstRunCardDismissed);
  const show = shouldShowFirstRunCard({
    modelsLoaded: storage !== null,
    chatModelInstalled: hasInstalledChatModel(storage),
    cloudUsable: signedIn,
    aiMode,
    dismissed,
  });
  if (!show) return null;
  return (
    <section className={styles.card} aria-labelledby="first-run-title" data-testid="first-run-card">
      <header className={styles.cardHeader}>
        <h2 id="first-run-title" className={styles.cardTitle}>
          Turn on AI features
        </h2>
        <button
          type="button"
          className={styles.iconButton}
          aria-label="Dismiss"
          title="Dismiss"
          onClick={() => {
            dismissFirstRunCard();
            setDismissed(true);
          }}
        >
          <Icon name="x" size={14} />
        </button>
      </header>
      <p className={styles.cardBody}>Analysing documents needs an AI model: download a local one, free and private on this computer, or use the cloud.</p>
      <div className={styles.cardActions}>
        <button type="button" className={styles.primaryButton} onClick={() => openSettings('models')}>
          <Icon name="download" size={14} tint />
          Download model
        </button>
        <button type="button" className={styles.secondaryButton} onClick={chooseCloud}>
          <Icon name="globe" size={14} tint />
          Use Cloud
        </button>
      </div>
    </section>
  );
}

/** A key hint, left out where the page runs in a browser that keeps the combination for itself. */
function KeyHint({ binding, text }: { readonly binding: string; readonly text: string }) {
  if (reachableBinding(binding, ipcClient().kind === 'bridge') === null) return null;
  return <kbd className={styles.hint}>{text}</kbd>;
}

export function WelcomeScreen() {
  const modifier = isMacPlatform() ? '⌘' : 'Ctrl';
  return (
    <div className={styles.welcome} data-testid="empty-state">
      <h1 className={styles.welcomeTitle}>ostrel</h1>
      <p className={styles.tagline}>Write, organise and analyse your Markdown documents, with AI beside you.</p>
      <div className={styles.welcomeActions}>
        <button type="button" className={styles.primaryButton} onClick={() => void openFolderFlow()}>
          <Icon name="folder-open" size={16} tint />
          <span>Open Folder</span>
          <KeyHint binding="Cmd+Shift+O" text={`${modifier} + ⇧ + O`} />
        </button>
        <button
          type="button"
          className={styles.secondaryButton}
          onClick={() => void openDocumentFlow().catch((error: unknown) => toast.error(`Failed to open file: ${errorText(error)}`))}
        >
          <Icon name="file" size={16} tint />
          <span>Open File</span>
          <KeyHint binding="Cmd+O" text={`${modifier} + O`} />
        </button>
        <button type="button" className={styles.secondaryButton} onClick={() => newDocument()}>
          <Icon name="file-plus" size={16} tint />
          <span>New Document</span>
          <KeyHint binding="Cmd+N" text={`${modifier} + N`} />
        </button>
      </div>
      <FirstRunCard />
    </div>
  );
}
