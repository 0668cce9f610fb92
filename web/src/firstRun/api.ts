// What the rest of the page uses of firstRun/: other folders import it from here only.

export { LegalGate } from './LegalGate';
export { useLegalStore } from './legalStore';
export { WelcomeScreen } from './WelcomeScreen';
