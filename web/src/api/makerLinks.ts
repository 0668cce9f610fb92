// The maker's addresses the About section and the update banner link to.

export const MAKER_WEBSITE_URL = 'https://ostrel.app';
export const MAKER_DOWNLOAD_URL = 'https://ostrel.app/download';
export const MAKER_CHANGELOG_URL = 'https://ostrel.app/changelog';
