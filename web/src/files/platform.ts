// What the page says about the system it runs on. The back end runs on Linux; the page tells a Mac
// keyboard apart only for showing shortcuts, since a browser on another machine never reaches the
// loopback bridge.

interface NavigatorWithPlatform {
  readonly platform?: string;
  readonly userAgentData?: { readonly platform?: string };
}

/** True when the browser reports a Mac (shortcuts are then shown with the Mac symbols). */
export function isMacPlatform(nav: NavigatorWithPlatform | undefined = globalThis.navigator as NavigatorWithPlatform | undefined): boolean {
  if (nav === undefined) return false;
  if (nav.userAgentData?.platform === 'macOS') return true;
  return (nav.platform ?? '').toUpperCase().includes('MAC');
}

/** The name of the program that shows files, as used in sentences. */
export const FILE_MANAGER_NAME = 'the file manager';

/** The label of the action that shows a file in the file manager. */
export const REVEAL_ACTION_LABEL = 'Show in File Manager';

/** The failure text of that action. */
export const REVEAL_FAILED_TEXT = `Could not show the file in ${FILE_MANAGER_NAME}`;
