// The Playbook Check dialog, mounted once: it takes each run request, lists the playbooks, inspects
// them, estimates the check, says what blocks the run, hands a not yet approved playbook to the
// review, and starts the check.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { playbooks } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { pickOpenPath } from '../../ipc/files';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { useOpenFilesStore } from '../../stores/openFilesStore';
import { useDocumentsStore } from '../../stores/documentsStore';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { openSettings } from '../../stores/openSettings';
import { usePlaybookRunRequestStore, type ExecutionEstimate, PreRunDialog, type VariableValues } from '../../ostrels/api';
import { createInspectionQueue, type InspectionState } from './inspectionQueue';
import { reviewActionLabel, type PlaybookInspection } from './inspection';
import { withSelection, type PlaybookEntry } from './playbookList';
import { ReviewDialog } from './ReviewDialog';
import { PlaybookPicker } from './PlaybookPicker';
import { acceptRunRequest, closeDialog, runCheck, usePlaybookDialogStore, type DialogSession } from './session';
import { customizeTemplate, estimateCheck, listPlaybooks, localModelSupport, openHelp, type ModelSupport } from './sources';
import { installFindingCard } from '../findingCard/findings';
import styles from './PlaybookCheck.module.css';
import { aString, readAnswer, shaped } from '../../ipc/answerReader';

export const ESTIMATE_FAILED = "Couldn't estimate this check. Close and try again.";
export const CHOOSE_PLAYBOOK = 'Choose a playbook.';
export const UNSUPPORTED_MODEL = 'The selected local model did not pass playbook check tests. Choose another model or switch to Cloud.';
export const UNTESTED_MODEL = 'This model has not been tested for playbook checks.';
export const WHOLE_DOCUMENT = 'Checks the whole document.';

type EstimateState = { readonly status: 'idle' | 'loading' | 'failed' } | { readonly status: 'ready'; readonly estimate: ExecutionEstimate };

/** Takes every run request once, as it comes. */
function useRunRequests(): void {
  const request = usePlaybookRunRequestStore((state) => state.request);
  useEffect(() => {
    if (request === null) return;
    usePlaybookRunRequestStore.getState().clearRequest();
    void acceptRunRequest(request);
  }, [request]);
}

/** The reason the run cannot start, when there is one; an empty text blocks without a notice. */
export function blockingReason(
  selected: string | null,
  inspection: InspectionState<PlaybookInspection> | undefined,
  estimate: EstimateState,
  mode: 'local' | 'cloud',
  support: ModelSupport | 'loading' | null,
): string | null {
  if (selected === null) return mode === 'local' ? CHOOSE_PLAYBOOK : '';
  if (inspection === undefined || inspection.status === 'loading') return '';
  if (inspection.status === 'error') return inspection.message;
  if (inspection.inspection.trust.state !== 'approved') return '';
  if (estimate.status === 'failed') return ESTIMATE_FAILED;
  if (estimate.status !== 'ready') return '';
  if (mode === 'local' && (support === 'loading' || support === null || support === 'unsupported')) return '';
  return null;
}

function DialogBody({ session }: { readonly session: DialogSession }) {
  const mode = useAiSettingsStore((state) => (state.llmMode === 'cloud' ? 'cloud' : 'local'));
  const [entries, setEntries] = useState<PlaybookEntry[] | null>(null);
  const [inspections, setInspections] = useState<Record<string, InspectionState<PlaybookInspection>>>({});
  const [selected, setSelected] = useState<string | null>(session.selectedPath);
  const [autoSelected, setAutoSelected] = useState(session.autoSelected);
  const [estimate, setEstimate] = useState<EstimateState>({ status: 'idle' });
  const [support, setSupport] = useState<ModelSupport | 'loading' | null>(null);
  const [reviewing, setReviewing] = useState(false);
  // The fields' values live in the form; they are kept here while the review dialog replaces it.
  const [values, setValues] = useState<Readonly<Record<string, unknown>>>(session.initialValues);

  const queue = useMemo(
    () =>
      createInspectionQueue<PlaybookInspection>(
        async (path) => readAnswer('inspect_playbook', await playbooks.inspect(path), shaped<PlaybookInspection>({ path: aString, hash: aString, playbook: shaped() })),
        (path, state) => setInspections((current) => ({ ...current, [path]: state })),
        (error) => errorText(error),
      ),
    [],
  );
  useEffect(() => () => queue.reset(), [queue]);

  useEffect(() => {
    let live = true;
    void listPlaybooks(session.filePath).then((list) => live && setEntries(list));
    return () => {
      live = false;
    };
  }, [session.filePath]);

  useEffect(() => {
    if (selected !== null) queue.request(selected);
  }, [queue, selected]);

  const selectedState = selected === null ? undefined : inspections[selected];
  useEffect(() => {
    if (autoSelected && selectedState?.status === 'error') {
      setSelected(null);
      setAutoSelected(false);
    }
  }, [autoSelected, selectedState]);

  useEffect(() => {
    if (mode !== 'local') return undefined;
    let live = true;
    setSupport('loading');
    void localModelSupport()
      .then((answer) => live && setSupport(answer))
      .catch(() => live && setSupport('untested'));
    return () => {
      live = false;
    };
  }, [mode]);

  useEffect(() => {
    if (selected === null) {
      setEstimate({ status: 'idle' });
      return undefined;
    }
    let live = true;
    setEstimate({ status: 'loading' });
    estimateCheck(session.ostrelItem.id, session.content, session.bytes, mode, selected).then(
      (answer) => live && setEstimate({ status: 'ready', estimate: answer }),
      (error: unknown) => {
        console.warn('[playbook] estimate failed', error);
        if (live) setEstimate({ status: 'failed' });
      },
    );
    return () => {
      live = false;
    };
  }, [session.ostrelItem.id, session.content, session.bytes, mode, selected]);

  const select = useCallback((path: string) => {
    setSelected(path);
    setAutoSelected(false);
  }, []);

  const browse = async () => {
    const path = await pickOpenPath('playbook', null, [['Playbook', ['md']]]).catch(() => null);
    if (path !== null) select(path);
  };

  const inspection = selectedState?.status === 'ready' ? selectedState.inspection : null;
  const needsReview = inspection !== null && inspection.trust.state !== 'approved';
  const reason = blockingReason(selected, selectedState, estimate, mode, support);
  const shown = entries === null ? null : withSelection(entries, selected);
  const selectedEntry = shown?.find((entry) => entry.path === selected) ?? null;

  const run = (fieldValues: VariableValues) => {
    if (reason !== null || selected === null || estimate.status !== 'ready') return;
    runCheck(session, selected, estimate.estimate, fieldValues);
  };
  const review = (fieldValues: VariableValues) => {
    setValues(fieldValues);
    setReviewing(true);
  };

  if (reviewing && inspection !== null) {
    return (
      <ReviewDialog
        inspection={inspection}
        onClose={() => setReviewing(false)}
        onApproved={() => {
          queue.request(inspection.path, true);
          setReviewing(false);
        }}
        onRefresh={() => queue.request(inspection.path, true)}
        onOpenFile={() => {
          if (selectedEntry?.library?.builtin === true) {
            closeDialog();
            void customizeTemplate(selectedEntry.library);
            return;
          }
          closeDialog();
          useOpenFilesStore.getState().openFile(inspection.path);
          useDocumentsStore.getState().selectDocument(inspection.path);
        }}
        onHelp={(section) => openHelp(section)}
      />
    );
  }

  return (
    <PreRunDialog
      recipe={session.ostrelItem}
      variables={session.variables}
      qualifiedLabels={session.qualifiedLabels}
      initialValues={values}
      estimate={estimate.status === 'ready' ? estimate.estimate : null}
      notice={
        <>
          {session.wholeDocumentNote && <p className={styles.notice}>{WHOLE_DOCUMENT}</p>}
          {mode === 'local' && support === 'unsupported' && (
            <p className={styles.notice}>
              {UNSUPPORTED_MODEL}{' '}
              <button
                type="button"
                className={styles.link}
                onClick={() => {
                  closeDialog();
                  openSettings('ai');
                }}
              >
                Open AI settings
              </button>
            </p>
          )}
          {mode === 'local' && support === 'untested' && <p className={styles.notice}>{UNTESTED_MODEL}</p>}
          {reason !== null && reason !== '' && (
            <p className={styles.notice} role="status">
              {reason}
            </p>
          )}
        </>
      }
      extraContent={
        <PlaybookPicker
          entries={shown}
          inspections={inspections}
          selected={selected}
          onSelect={select}
          onVisible={(path) => queue.request(path)}
          onBrowse={() => void browse()}
          onHelp={(section) => openHelp(section)}
          onTemplates={() => {
            closeDialog();
            openSettings('templates');
          }}
          onCustomize={(entry) => {
            if (entry.library === undefined) return;
            closeDialog();
            void customizeTemplate(entry.library);
          }}
        />
      }
      primaryAction={needsReview && inspection !== null ? { label: reviewActionLabel(inspection), onRun: review } : { label: 'Run', onRun: run }}
      runBlocked={!(needsReview && inspection !== null) && reason !== null}
      onSubmit={run}
      onCancel={closeDialog}
    />
  );
}

export function PlaybookCheckDialog() {
  useRunRequests();
  // The finding card and the playbook rule of Fix live with the dialog, which is mounted once.
  useEffect(() => installFindingCard(), []);
  const session = usePlaybookDialogStore((state) => state.session);
  const filePath = useCurrentDocumentStore((state) => state.filePath);
  const openedFor = useRef<string | null>(null);

  // The dialog closes when the active file changes.
  useEffect(() => {
    if (session === null) {
      openedFor.current = null;
      return;
    }
    if (openedFor.current === null) openedFor.current = session.filePath;
    if (filePath !== openedFor.current) closeDialog();
  }, [session, filePath]);

  if (session === null) return null;
  return <DialogBody key={session.seq} session={session} />;
}
