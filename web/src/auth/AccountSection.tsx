// The Account section of Settings: who is signed in, with "Sign out", or "Sign in".

import { useAuthStore } from './authStore';
import { openSignInDialog } from './signInDialogStore';
import styles from './Auth.module.css';

export function AccountSection() {
  const user = useAuthStore((state) => state.user);
  const isLoading = useAuthStore((state) => state.isLoading);
  const error = useAuthStore((state) => state.error);

  if (user === null) {
    return (
      <div className={styles.account}>
        <p className={styles.text}>Sign in to use Cloud AI with your account.</p>
        <button type="button" className={styles.primaryButton} onClick={() => openSignInDialog()}>
          Sign in
        </button>
      </div>
    );
  }
  return (
    <div className={styles.form}>
      <div className={styles.account}>
        <span data-testid="account-email">{user.email ?? user.id}</span>
        <button
          type="button"
          className={styles.secondaryButton}
          disabled={isLoading}
          onClick={() => void useAuthStore.getState().signOut().catch((failure: unknown) => console.warn('[Account] Sign out failed:', failure))}
        >
          {isLoading ? '...' : 'Sign out'}
        </button>
      </div>
      {error !== null && <p className={styles.error}>{error}</p>}
    </div>
  );
}
