// What the rest of the page uses of topbar/: other folders import it from here only.

export { TopBar } from './TopBar';
