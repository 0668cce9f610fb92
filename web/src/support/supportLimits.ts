// The limits of a problem report.

export const SUPPORT_LIMITS = {
  maxImages: 4,
  maxImageBytes: 2 * 1024 * 1024,
  maxMessageChars: 5000,
  maxContextChars: 300,
  imageTypes: ['image/png', 'image/jpeg', 'image/webp'] as readonly string[],
} as const;

export const SUPPORT_EMAIL = 'support@ostrel.app';
export const SUPPORT_REPORTS_PATH = '/support/reports';
