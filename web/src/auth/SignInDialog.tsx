// The dialog "Sign in or sign up": the e-mail step, then the code step with its eight boxes and the
// resend countdown. Closing it by any means cancels the code flow.

import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { Modal } from '../components/Modal';
import { Icon } from '../components/Icon';
import { useAuthStore } from './authStore';
import { closeSignInDialog, useSignInDialog } from './signInDialogStore';
import { codeText, emptyCode, isCompleteCode, pastedCode, receiveInBox, resendSecondsLeft, CODE_LENGTH } from './codeInput';
import styles from './Auth.module.css';

function EmailStep() {
  const isLoading = useAuthStore((state) => state.isLoading);
  const error = useAuthStore((state) => state.error);
  const [email, setEmail] = useState('');
  const trimmed = email.trim();

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (trimmed === '' || isLoading) return;
    useAuthStore.getState().sendOtpCode(trimmed).catch((failure: unknown) => console.warn('[EmailStep] OTP error:', failure));
  };

  return (
    <form className={styles.form} onSubmit={submit}>
      <p className={styles.text}>Enter your email to sign in or create an account</p>
      <label className={styles.label}>
        Email address
        <input
          className={styles.field}
          type="email"
          placeholder="you@example.com"
          autoFocus
          value={email}
          onChange={(event) => {
            setEmail(event.target.value);
            if (error !== null) useAuthStore.getState().clearError();
          }}
        />
      </label>
      {error !== null && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
      <button type="submit" className={styles.primaryButton} disabled={trimmed === '' || isLoading}>
        {isLoading ? 'Sending...' : 'Send verification code'}
      </button>
    </form>
  );
}

function useSecondsLeft(sentAt: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  const left = resendSecondsLeft(sentAt, now);
  useEffect(() => {
    if (left <= 0) return undefined;
    const timer = setTimeout(() => setNow(Date.now()), 1000);
    return () => clearTimeout(timer);
  }, [left, now]);
  return left;
}

function CodeStep({ email, onVerified }: { readonly email: string; readonly onVerified: () => void }) {
  const isLoading = useAuthStore((state) => state.isLoading);
  const error = useAuthStore((state) => state.error);
  const sentAt = useAuthStore((state) => state.otpSentAt);
  const [code, setCode] = useState<string[]>(emptyCode);
  const boxes = useRef<(HTMLInputElement | null)[]>([]);
  const secondsLeft = useSecondsLeft(sentAt);

  const focus = (index: number) => boxes.current[index]?.focus();
  useEffect(() => focus(0), []);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!isCompleteCode(code) || isLoading) return;
    useAuthStore
      .getState()
      .verifyOtpCode(codeText(code))
      .then(() => {
        if (useAuthStore.getState().session !== null) onVerified();
      })
      .catch(() => undefined);
  };

  const resend = () => {
    setCode(emptyCode());
    useAuthStore.getState().sendOtpCode(email).catch((failure: unknown) => console.warn('[CodeStep] Resend failed:', failure));
    focus(0);
  };

  return (
    <form className={styles.form} onSubmit={submit}>
      <div className={styles.envelope}>
        <Icon name="mail" size={28} tint />
      </div>
      <p className={styles.text}>
        We sent an 8-digit code to <strong>{email}</strong>
      </p>
      <div className={styles.boxes} role="group" aria-label="Verification code">
        {Array.from({ length: CODE_LENGTH }, (_, index) => (
          <input
            key={index}
            ref={(element) => {
              boxes.current[index] = element;
            }}
            className={styles.box}
            inputMode="numeric"
            autoComplete="one-time-code"
            aria-label={`Digit ${index + 1}`}
            value={code[index] ?? ''}
            onFocus={(event) => event.target.select()}
            onChange={(event) => {
              // The box shows one digit: what arrived is the text beyond the digit it held.
              const held = code[index] ?? '';
              const received = held !== '' && event.target.value.startsWith(held) && event.target.value.length > 1 ? event.target.value.slice(held.length) : event.target.value;
              const next = receiveInBox(code, index, received);
              if (next === null) {
                if (event.target.value === '') setCode(code.map((digit, at) => (at === index ? '' : digit)));
                return;
              }
              setCode(next.code);
              focus(next.focus);
            }}
            onKeyDown={(event) => {
              if (event.key === 'Backspace' && (code[index] ?? '') === '' && index > 0) {
                event.preventDefault();
                focus(index - 1);
              }
            }}
            onPaste={(event) => {
              event.preventDefault();
              const pasted = pastedCode(event.clipboardData.getData('text'));
              if (codeText(pasted) === '') return;
              setCode(pasted);
              focus(Math.min(codeText(pasted).length, CODE_LENGTH - 1));
            }}
          />
        ))}
      </div>
      {error !== null && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
      <button type="submit" className={styles.primaryButton} disabled={!isCompleteCode(code) || isLoading}>
        {isLoading ? 'Verifying...' : 'Verify'}
      </button>
      <div className={styles.links}>
        <button type="button" className={styles.link} disabled={secondsLeft > 0 || isLoading} onClick={resend}>
          {secondsLeft > 0 ? `Resend code in ${secondsLeft}s` : 'Resend code'}
        </button>
        <button type="button" className={styles.link} onClick={() => useAuthStore.getState().cancelOtpFlow()}>
          Use different email
        </button>
      </div>
    </form>
  );
}

/** The confirmation of a sign-in. */
export function signedInText(email: string | null | undefined): string {
  return email ? `Signed in as ${email}` : 'Signed in';
}

/** The sign-in dialog, shown while `useSignInDialog` says it is open. */
export function SignInDialog() {
  const isOpen = useSignInDialog((state) => state.isOpen);
  const otpEmail = useAuthStore((state) => state.otpEmail);

  const close = useCallback(() => {
    useAuthStore.getState().cancelOtpFlow();
    closeSignInDialog();
  }, []);

  const verified = useCallback(() => {
    const onSuccess = useSignInDialog.getState().onSuccess;
    closeSignInDialog();
    // The place that offered "Sign in" now shows the account instead: say that it worked.
    toast.success(signedInText(useAuthStore.getState().user?.email));
    onSuccess?.();
  }, []);

  return (
    <Modal isOpen={isOpen} onClose={close} title="Sign in or sign up">
      {otpEmail === null ? <EmailStep /> : <CodeStep key={otpEmail} email={otpEmail} onVerified={verified} />}
    </Modal>
  );
}
