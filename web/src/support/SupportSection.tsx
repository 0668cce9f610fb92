// The Support section of Settings: the problem-report form, its preview, sending and the e-mail
// fallback, and the confirmation once a report was sent.

import { useEffect, useMemo, useRef, useState, type ClipboardEvent } from 'react';
import { toast } from 'sonner';
import { SegmentedControl } from '../components/SegmentedControl';
import { confirm } from '../stores/dialogStore';
import { useAuthStore } from '../auth/api';
import { readClientConfig } from '../auth/api';
import { collectDiagnostics, type CollectedDiagnostics } from './collectDiagnostics';
import { ScreenshotStrip } from './ScreenshotStrip';
import { FAILURE_TEXTS, sendReport } from './sendReport';
import { isErrorSource } from './supportContext';
import { useSupportDraft } from './supportDraftStore';
import { SUPPORT_EMAIL, SUPPORT_LIMITS } from './supportLimits';
import { buildReport, fallbackText, isEmailAcceptable, previewText, reportAppVersion, type ReportKind } from './supportReport';
import { addScreenshotFiles } from './addScreenshots';
import styles from './Support.module.css';

const PLACEHOLDERS: Readonly<Record<ReportKind, string>> = {
  problem: 'What happened, and what did you expect?',
  idea: 'What would help, and when would you use it?',
  question: 'What would you like to know?',
};

const KIND_OPTIONS = [
  { value: 'problem' as const, label: 'Problem' },
  { value: 'idea' as const, label: 'Idea' },
  { value: 'question' as const, label: 'Question' },
];

async function copyText(text: string, done: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    toast.success(done);
  } catch {
    toast.error('Could not copy to the clipboard.');
  }
}

export function SupportSection() {
  const draft = useSupportDraft();
  const signedInEmail = useAuthStore((state) => state.user?.email ?? null);
  const [collected, setCollected] = useState<CollectedDiagnostics>({ diagnostics: {}, platform: null, shellVersion: null });
  const [showPreview, setShowPreview] = useState(false);
  const descriptionRef = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    let alive = true;
    void collectDiagnostics().then((answer) => alive && setCollected(answer));
    return () => {
      alive = false;
    };
  }, []);

  useEffect(() => {
    if (draft.email === '' && signedInEmail) useSupportDraft.getState().update({ email: signedInEmail });
  }, [signedInEmail, draft.email]);

  useEffect(() => {
    if (draft.focusNonce > 0) descriptionRef.current?.focus();
  }, [draft.focusNonce]);

  const report = useMemo(
    () =>
      buildReport({
        kind: draft.kind,
        message: draft.message,
        email: draft.email,
        includeDiagnostics: draft.includeDiagnostics,
        context: draft.context,
        diagnostics: collected.diagnostics,
        platform: collected.platform,
        appVersion: reportAppVersion(collected.diagnostics, collected.shellVersion),
      }),
    [draft.kind, draft.message, draft.email, draft.includeDiagnostics, draft.context, collected],
  );

  if (draft.status === 'sent') {
    return (
      <div className={styles.form} data-testid="support-sent">
        <p>{`Sent. Reference #${draft.sentShortId ?? ''}. We reply by email.`}</p>
        {draft.sentAttachmentsFailed && <p className={styles.hint}>The text arrived, but the screenshots could not be stored. If we need them, we will ask for them in our reply.</p>}
        <button type="button" className={styles.button} onClick={() => useSupportDraft.getState().reset()}>
          Send another
        </button>
      </div>
    );
  }

  const sending = draft.status === 'sending';
  const emailOk = isEmailAcceptable(draft.email);
  const canSend = draft.message.trim() !== '' && emailOk && !sending;
  const update = useSupportDraft.getState().update;

  const send = async () => {
    const store = useSupportDraft.getState();
    store.markSending();
    const apiUrl = readClientConfig()?.apiUrl ?? '';
    const outcome = await sendReport(apiUrl, report, store.images.map((image) => image.blob));
    if (outcome.ok) useSupportDraft.getState().markSent(outcome.shortId, outcome.attachmentsFailed);
    else useSupportDraft.getState().markFailed(outcome.reason);
  };

  const discard = async () => {
    const state = useSupportDraft.getState();
    const holds = state.message.trim() !== '' || state.images.length > 0 || state.context !== null;
    if (holds && !(await confirm({ title: 'Discard this report?', message: 'The text and screenshots of this draft will be removed.', confirmLabel: 'Discard', destructive: true }))) return;
    useSupportDraft.getState().reset();
  };

  const onPaste = (event: ClipboardEvent<HTMLDivElement>) => {
    if (sending) return;
    const files = [...event.clipboardData.files].filter((file) => SUPPORT_LIMITS.imageTypes.includes(file.type));
    if (files.length === 0) return;
    if (!event.clipboardData.types.includes('text/plain')) event.preventDefault();
    void addScreenshotFiles(files);
  };

  const lost = draft.lostImageCount;
  return (
    <div className={styles.form} onPaste={onPaste} data-testid="support-form">
      <p className={styles.hint}>Tell us what went wrong or what would help. Nothing is sent until you press Send.</p>
      {lost > 0 && (
        <div className={styles.notice} role="status">
          {`Your draft was restored. ${lost} ${lost === 1 ? 'screenshot' : 'screenshots'} could not be restored; add ${lost === 1 ? 'it' : 'them'} again if needed.`}
          <button type="button" className={styles.linkButton} onClick={() => useSupportDraft.getState().dismissLostImages()}>
            Dismiss
          </button>
        </div>
      )}
      {draft.pendingContext !== null && (
        <div className={styles.notice} role="status">
          {`Replace the current About line with: ${draft.pendingContext.summary}`}
          <button type="button" className={styles.linkButton} onClick={() => useSupportDraft.getState().acceptPendingContext()}>
            Replace
          </button>
          <button type="button" className={styles.linkButton} onClick={() => useSupportDraft.getState().dropPendingContext()}>
            Keep current
          </button>
        </div>
      )}
      <fieldset className={styles.fieldset} disabled={sending}>
        <div className={styles.field}>
          <span className={styles.label}>Type</span>
          <SegmentedControl options={KIND_OPTIONS} value={draft.kind} onChange={(kind) => update({ kind })} aria-label="Report type" />
        </div>
        {draft.context !== null && isErrorSource(draft.context.source) && (
          <div className={styles.about} data-testid="support-about-line">
            <span className={styles.label}>About:</span> <span>{draft.context.summary}</span>
            <button type="button" className={styles.linkButton} aria-label="Remove the About line" onClick={() => update({ context: null })}>
              Remove
            </button>
          </div>
        )}
        <label className={styles.field}>
          <span className={styles.label}>Description</span>
          <textarea
            ref={descriptionRef}
            className={styles.textarea}
            rows={6}
            maxLength={SUPPORT_LIMITS.maxMessageChars}
            placeholder={PLACEHOLDERS[draft.kind]}
            value={draft.message}
            onChange={(event) => update({ message: event.target.value })}
          />
          <span className={styles.hint}>Your documents and chats are never attached. Only what you write and add here is sent.</span>
        </label>
        <label className={styles.field}>
          <span className={styles.label}>Email</span>
          <input className={styles.input} type="email" autoComplete="email" placeholder="you@example.com" value={draft.email} onChange={(event) => update({ email: event.target.value })} />
          <span className={emailOk ? styles.hint : styles.error}>{emailOk ? "Optional. Without it we can't reply." : 'This does not look like an email address.'}</span>
        </label>
        <ScreenshotStrip disabled={sending} />
        <label className={styles.check}>
          <input type="checkbox" checked={draft.includeDiagnostics} onChange={(event) => update({ includeDiagnostics: event.target.checked })} />
          Include technical details (app version, system, AI model)
        </label>
        <button type="button" className={styles.linkButton} onClick={() => setShowPreview((shown) => !shown)}>
          {showPreview ? 'Hide what will be sent' : 'Show exactly what will be sent'}
        </button>
        {showPreview && (
          <pre className={styles.preview} data-testid="support-preview">
            {previewText(report, draft.images)}
          </pre>
        )}
      </fieldset>
      {draft.status === 'failed' && draft.failure !== null && (
        <div className={styles.failure} role="alert">
          <p>{FAILURE_TEXTS[draft.failure]}</p>
          <button type="button" className={styles.button} onClick={() => void copyText(fallbackText(report, draft.images.length), 'Report copied. Paste it into an email.')}>
            Copy report
          </button>
          <p>
            {`Email it to ${SUPPORT_EMAIL}${draft.images.length > 0 ? ' and attach the screenshots by hand.' : '.'}`}
            <button type="button" className={styles.linkButton} onClick={() => void copyText(SUPPORT_EMAIL, 'Address copied.')}>
              Copy address
            </button>
          </p>
        </div>
      )}
      <div className={styles.actions}>
        <button type="button" className={styles.primary} disabled={!canSend} onClick={() => void send()}>
          {sending ? 'Sending' : 'Send'}
        </button>
        <button type="button" className={styles.button} disabled={sending} onClick={() => void discard()}>
          Discard
        </button>
      </div>
      <p className={styles.hint}>
        {`You can also write to ${SUPPORT_EMAIL}.`}
        <button type="button" className={styles.linkButton} disabled={sending} onClick={() => void copyText(SUPPORT_EMAIL, 'Address copied.')}>
          Copy address
        </button>
      </p>
    </div>
  );
}
