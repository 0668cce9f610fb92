// What the rest of the page uses of support/: other folders import it from here only.

export { installSupport, reportProblemFromMenu, suggestIdeaFromMenu } from './installSupport';
export { openSupportForm } from './openSupportForm';
export { offersReportLink, ReportProblemLink } from './ReportProblemLink';
export { makeContext } from './supportContext';
export { SupportSection } from './SupportSection';
