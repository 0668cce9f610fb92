import { describe, expect, it } from 'vitest';
import { makeContext } from './supportContext';
import { FAILURE_TEXTS, outcomeOf, sendReport } from './sendReport';
import { buildReport, fallbackText, isEmailAcceptable, previewText, reportAppVersion, type ReportInput } from './supportReport';

const input: ReportInput = {
  kind: 'problem',
  message: '  The engine stopped.  ',
  email: ' jane@example.org ',
  includeDiagnostics: true,
  context: { source: 'engine_error', summary: 'failed at /home/jane/models/a.gguf' },
  diagnostics: { app_version: '1.6.1', os_name: 'Linux' },
  platform: 'linux-x86_64',
  appVersion: '1.6.1',
};

describe('isEmailAcceptable', () => {
  it.each([
    ['', true],
    ['   ', true],
    ['a@b.c', true],
    [' jane@example.org ', true],
    ['jane@example', false],
    ['jane example@x.org', false],
    ['@example.org', false],
    ['jane@@example.org', false],
  ])('%j is %s', (email, expected) => expect(isEmailAcceptable(email)).toBe(expected));
});

describe('buildReport', () => {
  it('trims, keeps the field order and redacts the context again', () => {
    const report = buildReport(input);
    expect(Object.keys(report)).toEqual(['kind', 'message', 'email', 'app_version', 'platform', 'diagnostics', 'context']);
    expect(report.message).toBe('The engine stopped.');
    expect(report.email).toBe('jane@example.org');
    expect(report.context).toEqual({ source: 'engine_error', summary: 'failed at <path>' });
  });

  it('sends null for an empty address, no diagnostics when left out, and "unknown" without a platform', () => {
    const report = buildReport({ ...input, email: ' ', includeDiagnostics: false, platform: null, context: null });
    expect(report).toMatchObject({ email: null, diagnostics: null, platform: 'unknown', context: null });
  });

  it.each([
    [{ app_version: '2.0.0' }, '1.6.1', '2.0.0'],
    [{}, '1.6.1', '1.6.1'],
    [{}, null, 'unknown'],
  ])('takes the app version from %j then the shell %j: %j', (diagnostics, shell, expected) => {
    expect(reportAppVersion(diagnostics, shell)).toBe(expected);
  });
});

describe('makeContext', () => {
  it.each([
    ['settings', undefined, 'Opened from Settings.'],
    ['chat_error', 'at /home/jane/x', 'An AI request in the chat failed.'],
    ['engine_error', '', 'The local AI engine reported an error.'],
    ['engine_error', 'crashed loading C:\\Users\\jane\\m.gguf', 'crashed loading <path>'],
    ['model_download_error', 'partial file /tmp/part', 'partial file <path>'],
    ['model_download_error', '   ', 'Downloading a model failed.'],
  ] as const)('%s with %j reads %j', (source, message, summary) => {
    expect(makeContext(source, message).summary).toBe(summary);
  });
});

describe('previewText and fallbackText', () => {
  const report = buildReport(input);
  it('previews the record and lists the images', () => {
    expect(previewText(report, [])).toMatch(/\n\nImages: none$/);
    const text = previewText(report, [{ width: 800, height: 600, byteSize: 100, mime: 'image/jpeg' }]);
    expect(text.startsWith(JSON.stringify(report, null, 2))).toBe(true);
    expect(text).toMatch(/Images \(1\):\n {2}1\. 800 x 600, 1 KB, image\/jpeg$/);
  });

  it.each([
    [0, false],
    [1, true],
  ])('the fallback with %i screenshots', (count, mentionsImages) => {
    const text = fallbackText(report, count);
    const lines = text.split('\n');
    expect(lines.slice(0, 6)).toEqual([
      'Ostrel support request (Problem)',
      'App 1.6.1, linux-x86_64',
      'Reply to: jane@example.org',
      'About: failed at <path> (engine_error)',
      '',
      'The engine stopped.',
    ]);
    expect(text).toContain('Technical details:\n{\n  "app_version": "1.6.1"');
    expect(text.includes('1 screenshot were attached in the app. Please attach them to the email by hand.')).toBe(mentionsImages);
  });

  it('says when the details are not included', () => {
    const text = fallbackText(buildReport({ ...input, includeDiagnostics: false, email: '', context: null }), 2);
    expect(text).toContain('Technical details: not included');
    expect(text).not.toContain('Reply to:');
    expect(text).toContain('2 screenshots were attached');
  });
});

describe('outcomeOf', () => {
  it.each([
    [201, { short_id: 'AB12', attachments_failed: true }, { ok: true, shortId: 'AB12', attachmentsFailed: true }],
    [201, { short_id: 'AB12', attachments_failed: 'yes' }, { ok: true, shortId: 'AB12', attachmentsFailed: false }],
    [201, null, { ok: false, reason: 'server' }],
    [429, { error: 'daily_cap' }, { ok: false, reason: 'daily_cap' }],
    [429, null, { ok: false, reason: 'rate_limited' }],
    [413, null, { ok: false, reason: 'too_large' }],
    [400, null, { ok: false, reason: 'rejected' }],
    [200, { short_id: 'X' }, { ok: false, reason: 'server' }],
    [503, null, { ok: false, reason: 'server' }],
  ])('HTTP %i with %j', (status, body, expected) => expect(outcomeOf(status, body)).toEqual(expected));

  it('has a text for every reason', () => {
    expect(Object.keys(FAILURE_TEXTS).sort()).toEqual(['daily_cap', 'offline', 'rate_limited', 'rejected', 'server', 'too_large']);
  });
});

describe('sendReport', () => {
  it('posts the report and the screenshots as parts without credentials', async () => {
    let seen: { url: string; init: RequestInit } | null = null;
    const fake = (async (url: string, init: RequestInit) => {
      seen = { url, init };
      return new Response(JSON.stringify({ short_id: 'Q1' }), { status: 201 });
    }) as unknown as typeof fetch;
    const outcome = await sendReport('https://api.example/', buildReport(input), [new Blob(['x'], { type: 'image/jpeg' })], fake);
    expect(outcome).toEqual({ ok: true, shortId: 'Q1', attachmentsFailed: false });
    expect(seen!.url).toBe('https://api.example/support/reports');
    expect(new Headers(seen!.init.headers).has('authorization')).toBe(false);
    const form = seen!.init.body as FormData;
    expect(JSON.parse(await (form.get('report') as Blob).text())).toEqual(buildReport(input));
    expect((form.getAll('image')[0] as File).name).toBe('screenshot-1.jpg');
  });

  it('reads a network failure as offline', async () => {
    const fake = (async () => {
      throw new TypeError('Failed to fetch');
    }) as unknown as typeof fetch;
    expect(await sendReport('https://api.example', buildReport(input), [], fake)).toEqual({ ok: false, reason: 'offline' });
  });
});
