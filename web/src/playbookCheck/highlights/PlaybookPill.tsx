// The "Playbook Check" pill above the chat input: offered when the document changed since its active
// playbook check, it asks for a new check with the playbook remembered for the document.

import { useEffect, useState } from 'react';
import { Icon } from '../../components/Icon';
import { useChatStore } from '../../chat/api';
import { playbooks } from '../../ipc/api';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { isPlaybookPath } from '../../files/fileKinds';
import { getActiveEditor } from '../../stores/activeEditor';
import { usePlaybookUiStore } from '../../markers/api';
import { playbookCheckOstrel, useOstrelsUiStore, usePlaybookRunRequestStore } from '../../ostrels/api';
import { useOpenDocumentHash } from '../cards/PlaybookResultCard';
import { isStale, savedPathFor } from '../results';
import styles from '../dialog/PlaybookCheck.module.css';
import rowStyles from './Highlights.module.css';
import { HighlightsChips } from './HighlightsChips';

/** The row above the chat input: the highlight chips, then the pill. */
export function HighlightsRow({ documentId }: { readonly documentId: string }) {
  return (
    <div className={rowStyles.row} data-testid="highlights-row">
      <HighlightsChips documentId={documentId} />
      <PlaybookPill documentId={documentId} />
    </div>
  );
}

export function PlaybookPill({ documentId }: { readonly documentId: string }) {
  const recipes = useOstrelsUiStore((state) => state.ostrels);
  const running = useOstrelsUiStore((state) => state.executingOstrels[documentId] !== undefined);
  const path = useCurrentDocumentStore((state) => state.filePath);
  const active = useChatStore((state) => (state.documents[documentId] ?? []).filter((entry) => entry.messageType === 'playbook_result' && entry.isActive !== false && entry.playbookResult !== undefined).at(-1));
  const remembered = usePlaybookUiStore((state) => state.byDocument[documentId]?.path ?? state.lastPath);
  const hash = useOpenDocumentHash(documentId);
  const [playbookName, setPlaybookName] = useState<string | null>(null);

  useEffect(() => {
    setPlaybookName(null);
    if (remembered === null) return undefined;
    let live = true;
    playbooks.inspect(remembered).then(
      (answer) => {
        const name = (answer as { playbook?: { name?: unknown } } | null)?.playbook?.name;
        if (live && typeof name === 'string' && name !== '') setPlaybookName(name);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [remembered]);

  const recipe = recipes.size > 0 ? playbookCheckOstrel() : null;
  const filePath = savedPathFor(documentId);
  if (recipe === null || filePath === null || path === null || isPlaybookPath(path) || active === undefined) return null;
  if (!isStale(active.playbookResult?.documentHash, hash)) return null;
  const title = running
    ? 'Playbook Check is running'
    : playbookName !== null
      ? `The document changed since its check against ${playbookName}. Check it again`
      : 'The document changed since the last check. Check it again';

  return (
    <button
      type="button"
      className={styles.pill}
      title={title}
      disabled={running}
      onClick={() => {
        const text = getActiveEditor(filePath)?.getDocText() ?? useCurrentDocumentStore.getState().content;
        usePlaybookRunRequestStore.getState().requestRun({
          ostrelItem: recipe,
          documentId,
          content: text.trim(),
          filePath,
          selectionText: null,
          ...(remembered !== null ? { playbookPath: remembered } : {}),
        });
      }}
    >
      <Icon name="clipboard-check" size={14} />
      Playbook Check
    </button>
  );
}
