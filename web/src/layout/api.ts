// What the rest of the page uses of layout/: other folders import it from here only.

export { MainLayout } from './MainLayout';
export { TabStrip } from './TabStrip';
