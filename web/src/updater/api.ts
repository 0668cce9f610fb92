// What the rest of the page uses of updater/: other folders import it from here only.

export { installUpdater } from './installUpdater';
export { runUpdateCheck } from './updateActions';
export { UpdateBanner } from './UpdateBanner';
export { updateOfferView } from './updateOffer';
export { appVersion } from './updaterShell';
export { checkStatusText, useUpdaterStore } from './updaterStore';
