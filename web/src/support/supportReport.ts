// The report record that is sent and previewed, its diagnostics, the e-mail check and the text
// copied for the e-mail fallback.

import { redactMessage } from './redaction';
import type { SupportContext } from './supportContext';

export type ReportKind = 'problem' | 'idea' | 'question';

export const KIND_LABELS: Readonly<Record<ReportKind, string>> = { problem: 'Problem', idea: 'Idea', question: 'Question' };

export type Diagnostics = Readonly<Record<string, unknown>>;

export interface ReportRecord {
  readonly kind: ReportKind;
  readonly message: string;
  readonly email: string | null;
  readonly app_version: string;
  readonly platform: string;
  readonly diagnostics: Diagnostics | null;
  readonly context: SupportContext | null;
}

export interface ReportInput {
  readonly kind: ReportKind;
  readonly message: string;
  readonly email: string;
  readonly includeDiagnostics: boolean;
  readonly context: SupportContext | null;
  readonly diagnostics: Diagnostics;
  readonly platform: string | null;
  readonly appVersion: string;
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** An empty address is allowed (no reply); otherwise it must look like one. */
export const isEmailAcceptable = (email: string): boolean => email.trim() === '' || EMAIL.test(email.trim());

export function buildReport(input: ReportInput): ReportRecord {
  const email = input.email.trim();
  return {
    kind: input.kind,
    message: input.message.trim(),
    email: email === '' ? null : email,
    app_version: input.appVersion,
    platform: input.platform !== null && input.platform !== '' ? input.platform : 'unknown',
    diagnostics: input.includeDiagnostics ? input.diagnostics : null,
    context: input.context === null ? null : { source: input.context.source, summary: redactMessage(input.context.summary) },
  };
}

export interface PreviewImage {
  readonly width: number;
  readonly height: number;
  readonly byteSize: number;
  readonly mime: string;
}

export const kilobytes = (bytes: number): number => Math.max(1, Math.round(bytes / 1024));

export function previewText(report: ReportRecord, images: readonly PreviewImage[]): string {
  const lines =
    images.length === 0
      ? ['Images: none']
      : [`Images (${images.length}):`, ...images.map((image, index) => `  ${index + 1}. ${image.width} x ${image.height}, ${kilobytes(image.byteSize)} KB, ${image.mime}`)];
  return `${JSON.stringify(report, null, 2)}\n\n${lines.join('\n')}`;
}

export function fallbackText(report: ReportRecord, imageCount: number): string {
  const lines = [`Ostrel support request (${KIND_LABELS[report.kind]})`, `App ${report.app_version}, ${report.platform}`];
  if (report.email !== null) lines.push(`Reply to: ${report.email}`);
  if (report.context !== null) lines.push(`About: ${report.context.summary} (${report.context.source})`);
  lines.push('', report.message, '');
  lines.push(report.diagnostics === null ? 'Technical details: not included' : `Technical details:\n${JSON.stringify(report.diagnostics, null, 2)}`);
  if (imageCount > 0)
    lines.push('', `${imageCount}${imageCount === 1 ? ' screenshot' : ' screenshots'} were attached in the app. Please attach them to the email by hand.`);
  return lines.join('\n');
}

/** The application version of a report: the diagnostics', else the shell's, else "unknown". */
export function reportAppVersion(diagnostics: Diagnostics, shellVersion: string | null): string {
  const fromDiagnostics = diagnostics['app_version'];
  if (typeof fromDiagnostics === 'string' && fromDiagnostics !== '') return fromDiagnostics;
  return shellVersion !== null && shellVersion !== '' ? shellVersion : 'unknown';
}
