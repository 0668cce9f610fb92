// The page's colour scheme: the user's theme setting ("system", "dark" or "light") combined with the
// scheme the browser reports. The dark tokens apply while the root carries data-theme="dark"; code
// that draws itself (charts, diagrams, highlighting, toasts) reads `useColorScheme` rather than the
// media query, so a forced theme reaches it too. A browser cannot be told which scheme to report, so
// the page applies the setting itself on both transports.

import { useSyncExternalStore } from 'react';
import { create } from 'zustand';

export type ThemePreference = 'system' | 'dark' | 'light';
export type ColorScheme = 'dark' | 'light';

export function isThemePreference(value: unknown): value is ThemePreference {
  return value === 'system' || value === 'dark' || value === 'light';
}

/** The scheme shown for a preference and what the system reports. */
export function resolveColorScheme(preference: ThemePreference, systemDark: boolean): ColorScheme {
  if (preference === 'system') return systemDark ? 'dark' : 'light';
  return preference;
}

interface ThemeState {
  preference: ThemePreference;
  systemDark: boolean;
  setPreference(preference: ThemePreference): void;
  setSystemDark(dark: boolean): void;
}

const DARK_QUERY = '(prefers-color-scheme: dark)';

function systemPrefersDark(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

export const useThemeStore = create<ThemeState>()((set) => ({
  preference: 'system',
  systemDark: systemPrefersDark(),
  setPreference: (preference) => set({ preference }),
  setSystemDark: (systemDark) => set({ systemDark }),
}));

/** The scheme in force now. */
export function currentColorScheme(): ColorScheme {
  const { preference, systemDark } = useThemeStore.getState();
  return resolveColorScheme(preference, systemDark);
}

/** The scheme in force, re-rendering on every change (setting or system). */
export function useColorScheme(): ColorScheme {
  return useSyncExternalStore(useThemeStore.subscribe, currentColorScheme, () => 'light');
}

/**
 * Keeps the root element's data-theme in step with the store and the store with the system's
 * scheme. Returns the function that stops both.
 */
export function installColorScheme(root: HTMLElement = document.documentElement): () => void {
  const apply = () => {
    root.dataset.theme = currentColorScheme();
  };
  apply();
  const stopStore = useThemeStore.subscribe(apply);
  let stopMedia = () => undefined as void;
  if (typeof window.matchMedia === 'function') {
    const media = window.matchMedia(DARK_QUERY);
    const onChange = (event: MediaQueryListEvent) => useThemeStore.getState().setSystemDark(event.matches);
    media.addEventListener('change', onChange);
    useThemeStore.getState().setSystemDark(media.matches);
    stopMedia = () => media.removeEventListener('change', onChange);
  }
  return () => {
    stopStore();
    stopMedia();
  };
}
