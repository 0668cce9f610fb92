// What the rest of the page uses of settings/: other folders import it from here only.

export { embeddingOffer } from './ai/aiSectionRules';
export { SettingsTab } from './SettingsTab';
