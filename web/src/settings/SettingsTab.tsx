// The settings tab: the navigation of groups and sections on the left, the active section on the
// right. Sections without a body here show a short placeholder.

import type { ReactNode } from 'react';
import { NavGroupHeader, NavItem, NavLayout } from '../components/NavLayout';
import { AccountSection } from '../auth/api';
import { SupportSection } from '../support/api';
import { AboutSection } from './about/AboutSection';
import { AiSection } from './ai/AiSection';
import { AppearanceSection } from './AppearanceSection';
import { KeyboardSection } from './keyboard/KeyboardSection';
import { ModelsSection } from '../models/api';
import { OstrelsSection } from './ostrels/OstrelsSection';
import { PersonalizationSection } from './PersonalizationSection';
import { PromptsSection } from './prompts/PromptsSection';
import { TemplatesSection } from '../templateLibrary/api';
import { requestSettingsSection, SETTINGS_GROUPS, SETTINGS_SECTIONS, useSettingsNavigation } from '../stores/settingsSections';
import styles from './Settings.module.css';

const SECTION_BODIES: Readonly<Record<string, () => ReactNode>> = {
  appearance: () => <AppearanceSection />,
  ai: () => <AiSection />,
  models: () => <ModelsSection />,
  keyboard: () => <KeyboardSection />,
  personalization: () => <PersonalizationSection />,
  ostrels: () => <OstrelsSection />,
  prompts: () => <PromptsSection />,
  templates: () => <TemplatesSection />,
  account: () => <AccountSection />,
  support: () => <SupportSection />,
  about: () => <AboutSection />,
};

export function SettingsTab() {
  const activeSection = useSettingsNavigation((state) => state.activeSection);
  const section = SETTINGS_SECTIONS.find((item) => item.id === activeSection) ?? SETTINGS_SECTIONS[0];
  const body = section === undefined ? undefined : SECTION_BODIES[section.id];

  const nav = SETTINGS_GROUPS.map((group) => {
    const sections = SETTINGS_SECTIONS.filter((item) => item.group === group.id);
    if (sections.length === 0) return null;
    return (
      <div key={group.id}>
        <NavGroupHeader label={group.label} />
        {sections.map((item) => (
          <NavItem key={item.id} label={item.label} icon={item.icon} selected={item.id === section?.id} onClick={() => void requestSettingsSection(item.id)} />
        ))}
      </div>
    );
  });

  return (
    <div className={styles.tab} data-testid="settings-tab">
      <NavLayout nav={nav} navWidth={220} navAriaLabel="Settings">
        <section className={styles.content} aria-labelledby="settings-section-heading" data-section={section?.id}>
          <h1 id="settings-section-heading" className={styles.heading}>
            {section?.label}
          </h1>
          {body !== undefined ? body() : <p className={styles.hint}>{section?.label} settings will appear here.</p>}
        </section>
      </NavLayout>
    </div>
  );
}
