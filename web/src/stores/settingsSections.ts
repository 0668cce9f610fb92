// The settings tab's navigation: its groups and sections in their order, and the active section.
// The section is kept in memory only: every start opens Settings at "appearance" unless a caller
// names a section. An editor with unsaved edits (a recipe, a prompt) holds the leave guard while
// they last: moving to another section asks it first, as the editor's own back button does.

import { useEffect } from 'react';
import { create } from 'zustand';

export type SettingsGroupId = 'configuration' | 'ai' | 'editors' | 'account' | 'meta';

export interface SettingsSection {
  readonly id: string;
  readonly label: string;
  readonly group: SettingsGroupId;
  readonly icon: string;
}

export const SETTINGS_GROUPS: readonly { readonly id: SettingsGroupId; readonly label: string }[] = [
  { id: 'configuration', label: 'Configuration' },
  { id: 'ai', label: 'AI' },
  { id: 'editors', label: 'Editors' },
  { id: 'account', label: 'Account' },
  { id: 'meta', label: 'Meta' },
];

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: 'appearance', label: 'Appearance', group: 'configuration', icon: 'highlight' },
  { id: 'keyboard', label: 'Keyboard', group: 'configuration', icon: 'keyboard' },
  { id: 'ai', label: 'AI', group: 'ai', icon: 'sparkles' },
  { id: 'models', label: 'Models', group: 'ai', icon: 'cpu' },
  { id: 'personalization', label: 'Personalization', group: 'ai', icon: 'wand' },
  { id: 'ostrels', label: 'Ostrels', group: 'editors', icon: 'zap' },
  { id: 'prompts', label: 'Prompts', group: 'editors', icon: 'file-text' },
  { id: 'templates', label: 'Document Templates', group: 'editors', icon: 'file-plus' },
  { id: 'account', label: 'Account', group: 'account', icon: 'user' },
  { id: 'support', label: 'Support', group: 'meta', icon: 'chat' },
  { id: 'about', label: 'About', group: 'meta', icon: 'help-circle' },
];

export const DEFAULT_SETTINGS_SECTION = 'appearance';

export const isSettingsSection = (id: string): boolean => SETTINGS_SECTIONS.some((section) => section.id === id);

/** Resolves true when the section may change (the user discarded the edits). */
export type LeaveGuard = () => Promise<boolean>;

export interface SettingsNavigationState {
  activeSection: string;
  leaveGuard: LeaveGuard | null;
  /** Ignores an id that names no section. Asks nobody: the user's moves go through `requestSettingsSection`. */
  setActiveSection(id: string): void;
  setLeaveGuard(guard: LeaveGuard | null): void;
}

export const useSettingsNavigation = create<SettingsNavigationState>()((set) => ({
  activeSection: DEFAULT_SETTINGS_SECTION,
  leaveGuard: null,
  setActiveSection: (id) => {
    if (isSettingsSection(id)) set({ activeSection: id });
  },
  setLeaveGuard: (guard) => set({ leaveGuard: guard }),
}));

/**
 * Shows the section `id` once the leave guard, when there is one, agrees. Without a guard the
 * section changes at once (before this returns).
 */
export async function requestSettingsSection(id: string): Promise<void> {
  const { activeSection, leaveGuard } = useSettingsNavigation.getState();
  if (id === activeSection || !isSettingsSection(id)) return;
  if (leaveGuard !== null && !(await leaveGuard())) return;
  useSettingsNavigation.getState().setActiveSection(id);
}

/** Holds the leave guard `ask` while `unsaved` is true and the calling editor is shown. */
export function useSettingsLeaveGuard(unsaved: boolean, ask: LeaveGuard): void {
  useEffect(() => {
    if (!unsaved) return undefined;
    const guard: LeaveGuard = () => ask();
    useSettingsNavigation.getState().setLeaveGuard(guard);
    return () => {
      if (useSettingsNavigation.getState().leaveGuard === guard) useSettingsNavigation.getState().setLeaveGuard(null);
    };
  }, [unsaved, ask]);
}
