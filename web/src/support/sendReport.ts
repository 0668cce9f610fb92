// Sends a report to the maker's API without signing in, and names the outcome.

import type { ReportRecord } from './supportReport';
import { SUPPORT_REPORTS_PATH } from './supportLimits';

export const SEND_TIMEOUT_MS = 30_000;

export type FailureReason = 'offline' | 'rate_limited' | 'daily_cap' | 'too_large' | 'rejected' | 'server';

export type SendOutcome = { readonly ok: true; readonly shortId: string; readonly attachmentsFailed: boolean } | { readonly ok: false; readonly reason: FailureReason };

export const FAILURE_TEXTS: Readonly<Record<FailureReason, string>> = {
  offline: 'Could not reach our server. Check your connection and try again, or copy the report and email it to us.',
  rate_limited: 'Too many reports in a short time. Try again later, or copy the report and email it to us.',
  daily_cap: 'We are receiving many reports today and had to pause new ones. Copy the report and email it to us, or try again tomorrow.',
  too_large: 'The report is too large to send. Remove a screenshot, or copy the report and email it to us.',
  rejected: 'Our server did not accept this report. Copy the report and email it to us.',
  server: 'Our server had a problem. Try again in a moment, or copy the report and email it to us.',
};

/** The outcome of an answer with `status` and its body read as JSON (null when it is not JSON). */
export function outcomeOf(status: number, body: unknown): SendOutcome {
  const record = typeof body === 'object' && body !== null ? (body as Record<string, unknown>) : {};
  if (status === 201) {
    const shortId = record['short_id'];
    return typeof shortId === 'string' ? { ok: true, shortId, attachmentsFailed: record['attachments_failed'] === true } : { ok: false, reason: 'server' };
  }
  if (status === 429) return { ok: false, reason: record['error'] === 'daily_cap' ? 'daily_cap' : 'rate_limited' };
  if (status === 413) return { ok: false, reason: 'too_large' };
  if (status >= 400 && status < 500) return { ok: false, reason: 'rejected' };
  return { ok: false, reason: 'server' };
}

export async function sendReport(apiBaseUrl: string, report: ReportRecord, images: readonly Blob[], fetchImpl: typeof fetch = fetch): Promise<SendOutcome> {
  const form = new FormData();
  form.append('report', new Blob([JSON.stringify(report)], { type: 'application/json' }));
  images.forEach((image, index) => form.append('image', image, `screenshot-${index + 1}.jpg`));
  let response: Response;
  try {
    response = await fetchImpl(`${apiBaseUrl.replace(/\/+$/, '')}${SUPPORT_REPORTS_PATH}`, { method: 'POST', body: form, signal: AbortSignal.timeout(SEND_TIMEOUT_MS) });
  } catch {
    console.info('[support] send finished: offline');
    return { ok: false, reason: 'offline' };
  }
  console.info(`[support] send finished: http ${response.status}`);
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  return outcomeOf(response.status, body);
}
