// What the rest of the page uses of models/: other folders import it from here only.

export { useHubStore } from './hubStore';
export { formatModelSize, progressLabel } from './modelSizes';
export { ModelsSection } from './ModelsSection';
