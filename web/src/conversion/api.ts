// What the rest of the page uses of conversion/: other folders import it from here only.

export { ConvertCallToAction, offersConversion, TopBarConversionActions, usePairingSync } from './ConversionActions';
export { isConversionCancelled } from './conversionCancel';
export { waitingForTurn } from './conversionNotice';
export { setImportErrorReport } from './conversionServices';
export { importAsDraft } from './importAsDraft';
export { convertFile, reconvertFile } from './pageConversion';
export { convertForPreview } from './previewConversion';
export { startWebImports } from './webImportStep';
