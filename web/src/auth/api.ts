// What the rest of the page uses of auth/: other folders import it from here only.

export { AccountSection } from './AccountSection';
export { currentAccessToken, useAuthStore } from './authStore';
export { clientConfig, readClientConfig } from '../api/clientConfig';
export { SignInDialog } from './SignInDialog';
export { openSignInDialog } from './signInDialogStore';
