// The settings tab's navigation: its groups and sections in their order, and the active section.
// The section is kept in memory only: every start opens Settings at "appearance" unless a caller
// names a section.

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

export interface SettingsNavigationState {
  activeSection: string;
  /** Ignores an id that names no section. */
  setActiveSection(id: string): void;
}

export const useSettingsNavigation = create<SettingsNavigationState>()((set) => ({
  activeSection: DEFAULT_SETTINGS_SECTION,
  setActiveSection: (id) => {
    if (isSettingsSection(id)) set({ activeSection: id });
  },
}));
