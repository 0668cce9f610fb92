// The installed models and disk figures are kept by the models store; this older name of it stays
// for the readers that still import it from here.
export { useModelsStore as useModelStorage } from '../models/modelsStore';
