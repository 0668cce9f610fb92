import { describe, expect, it, vi } from 'vitest';
import { isConversionCancelled } from './conversionCancel';
import { convertToMarkdown, reconvertFromSource, sourceOfCopy } from './convertFlow';
import type { ConversionServices, ToastAction } from './conversionServices';
import { keptValueScalar, keptValues, mergeKeptFrontmatter } from './reconvertMerge';
import { createPairingStore } from './pairingStore';
import { createDrainChain, type WebImportServices } from './webImport';
import { downloadAsDraft, importAsDraft, type DraftImportServices } from './importAsDraft';
import { parseFrontmatterEntries } from '../files/frontmatter';

describe('keptValueScalar', () => {
  it.each([
    ['Quarterly report', 'Quarterly report'],
    ['doc_1.2-final', 'doc_1.2-final'],
    ['Report: Q1', '"Report: Q1"'],
    ['null', '"null"'],
    ['Null', '"Null"'],
    ['true', '"true"'],
    ['no', '"no"'],
    ['yes', '"yes"'],
    ['1.5', '"1.5"'],
    ['42', '"42"'],
    ['2024-01-02', '"2024-01-02"'],
    ['trailing ', '"trailing "'],
    ['-dash', '"-dash"'],
    ['Zürich', '"Zürich"'],
  ])('%j is written as %s', (value, written) => {
    expect(keptValueScalar(value)).toBe(written);
  });

  it('keeps numbers and booleans of the old front matter as they were', () => {
    expect(keptValueScalar(7)).toBe('7');
    expect(keptValueScalar(false)).toBe('false');
  });
});

describe('mergeKeptFrontmatter', () => {
  const kept = (record: Record<string, unknown>) => keptValues(record);

  it('replaces the fresh values of id, title and category and leaves other keys alone', () => {
    const fresh = '---\ntitle: Fresh Title\nid: new-id\nsourceFile: a.pdf\ncategory: Misc\n---\n';
    const merged = mergeKeptFrontmatter(fresh, kept({ id: 'old-id', title: 'Old: Title', category: 'Legal', tags: ['x'] }));
    expect(merged).toBe('---\ntitle: "Old: Title"\nid: old-id\nsourceFile: a.pdf\ncategory: Legal\n---\n');
  });

  it('adds kept keys the fresh conversion lacks before the closing fence', () => {
    expect(mergeKeptFrontmatter('---\nsourceFile: a.pdf\n---\n', kept({ id: 'abc', category: '' }))).toBe('---\nsourceFile: a.pdf\nid: abc\n---\n');
    expect(mergeKeptFrontmatter('', kept({ title: 'T' }))).toBe('---\ntitle: T\n---\n');
  });

  it('removes the continuation lines of a replaced value so the block still parses', () => {
    const fresh = '---\ntitle: >-\n  A folded\n  long title\ncategory:\n  - a\n  - b\nsourceFile: a.pdf\n---\n';
    const merged = mergeKeptFrontmatter(fresh, kept({ title: 'Short', category: 'Legal' }));
    expect(merged).toBe('---\ntitle: Short\ncategory: Legal\nsourceFile: a.pdf\n---\n');
    expect(parseFrontmatterEntries(merged).map((entry) => entry.lines.length)).toEqual([1, 1, 1]);
  });
});

describe('sourceOfCopy', () => {
  it.each([
    [{ sourceFile: 'report.pdf' }, '/w/docs/report.pdf'],
    [{ sourceFile: '' }, null],
    [{ sourceFile: 3 }, null],
    [null, null],
  ])('%j gives %s', (frontmatter, source) => {
    expect(sourceOfCopy('/w/docs/report.md', frontmatter)).toBe(source);
  });
});

function fakeConversion(overrides: Partial<ConversionServices> = {}) {
  const log: string[] = [];
  const files = new Map<string, string>();
  const existing = new Set<string>();
  const answers: unknown[] = [];
  const actions: ToastAction[] = [];
  const base: ConversionServices = {
    convertForImport: async (path) => {
      log.push(`convert:${path}`);
      return answers.shift() ?? { title: 'T', frontmatter: '---\ntitle: T\n---\n', content: 'Body\n', suggested_target_path: '/w/a.md', import_id: null, warnings: [] };
    },
    saveFile: async (path, content) => void files.set(path, content),
    fileExists: async (path) => existing.has(path) || files.has(path),
    parseFile: async () => ({ frontmatter: {} }),
    commitImportAssets: async (importId, mdPath) => void log.push(`commit:${importId}:${mdPath}`),
    classify: async (path) => void log.push(`classify:${path}`),
    findConvertedMarkdown: async () => null,
    confirm: async () => true,
    openAndSelect: (path) => void log.push(`open:${path}`),
    reloadEditor: async (path) => void log.push(`reload:${path}`),
    cloudToken: () => null,
    frontmatterChanged: (path) => void log.push(`changed:${path}`),
    toasts: {
      loading: (text) => void log.push(`loading:${text}`),
      // Each conversion's notification has an id of its own: its kind and its key.
      dismiss: (id) => void log.push(`dismiss:${id.replace(/:.*/, '')}`),
      success: (text) => void log.push(`success:${text}`),
      warning: (text) => void log.push(`warning:${text}`),
      error: (text, options) => {
        log.push(`error:${text}${options?.description ? `|${options.description}` : ''}`);
        if (options?.action !== undefined) actions.push(options.action);
      },
    },
    reportImportError: () => void log.push('report-form:import_error'),
    ...overrides,
  };
  return { base, log, files, existing, answers, actions };
}

describe('convertToMarkdown', () => {
  it('writes front matter and body, commits the pictures, opens the copy and reports warnings', async () => {
    const { base, log, files, answers } = fakeConversion();
    answers.push({ frontmatter: '---\nid: 1\n---\n', content: '# Doc\n', suggested_target_path: '/w/report.md', import_id: 'imp1', warnings: ['Lost a table'] });
    expect(await convertToMarkdown('/w/report.pdf', base)).toBe('/w/report.md');
    expect(files.get('/w/report.md')).toBe('---\nid: 1\n---\n# Doc\n');
    expect(log).toEqual([
      'loading:Converting document...',
      'convert:/w/report.pdf',
      'dismiss:preview-convert',
      'warning:Lost a table',
      'commit:imp1:/w/report.md',
      'open:/w/report.md',
      'success:Converted to report.md',
    ]);
  });

  it('converts again when the suggested name was taken while the conversion ran', async () => {
    const { base, files, existing, answers } = fakeConversion();
    existing.add('/w/a.md');
    answers.push({ content: 'one', suggested_target_path: '/w/a.md' }, { content: 'two', suggested_target_path: '/w/a-1.md' });
    expect(await convertToMarkdown('/w/a.pdf', base)).toBe('/w/a-1.md');
    expect([...files.keys()]).toEqual(['/w/a-1.md']);
  });

  it('writes nothing and reports when the name stays taken', async () => {
    const { base, files, existing, log } = fakeConversion();
    existing.add('/w/a.md');
    expect(await convertToMarkdown('/w/a.pdf', base)).toBeNull();
    expect(files.size).toBe(0);
    expect(log.at(-1)).toBe('error:Conversion failed: A file already exists at /w/a.md');
  });

  it('keeps the saved copy when its pictures cannot be placed', async () => {
    const { base, log, files, answers } = fakeConversion({ commitImportAssets: async () => Promise.reject(new Error('disk full')) });
    answers.push({ content: 'x', suggested_target_path: '/w/a.md', import_id: 'i' });
    expect(await convertToMarkdown('/w/a.pdf', base)).toBe('/w/a.md');
    expect(files.has('/w/a.md')).toBe(true);
    expect(log).toContain('warning:The document was saved, but its images could not be placed in the assets folder: disk full');
  });

  it('classifies only in cloud mode with a token, and announces the changed front matter', async () => {
    const local = fakeConversion();
    await convertToMarkdown('/w/a.pdf', local.base);
    expect(local.log.filter((line) => line.startsWith('classify'))).toEqual([]);
    const cloud = fakeConversion({ cloudToken: () => 'token' });
    await convertToMarkdown('/w/a.pdf', cloud.base);
    await Promise.resolve();
    expect(cloud.log.slice(-2)).toEqual(['classify:/w/a.md', 'changed:/w/a.md']);
  });

  it('reports a failed conversion and writes nothing', async () => {
    const { base, log, files } = fakeConversion({ convertForImport: async () => Promise.reject('Conversion timed out: the file may be too large or complex') });
    expect(await convertToMarkdown('/w/a.pdf', base)).toBeNull();
    expect(files.size).toBe(0);
    expect(log.slice(-2)).toEqual(['dismiss:preview-convert', 'error:Conversion failed: Conversion timed out: the file may be too large or complex']);
  });
});

describe('reconvertFromSource', () => {
  it('keeps id, title and category over the fresh conversion and reloads the editor', async () => {
    const { base, files, answers, log } = fakeConversion({ parseFile: async () => ({ frontmatter: { id: 'keep-id', title: 'A: B', category: 'null', extra: 'x' } }) });
    files.set('/w/a.md', 'old');
    answers.push({ frontmatter: '---\nid: fresh\ntitle: Fresh\nsourceFile: a.pdf\n---\n', content: 'New body\n', suggested_target_path: '/w/a-1.md' });
    expect(await reconvertFromSource('/w/a.md', '/w/a.pdf', { ...base, fileExists: async () => true })).toBe(true);
    expect(files.get('/w/a.md')).toBe('---\nid: keep-id\ntitle: "A: B"\nsourceFile: a.pdf\ncategory: "null"\n---\nNew body\n');
    expect(files.has('/w/a-1.md')).toBe(false);
    expect(log.slice(-2)).toEqual(['reload:/w/a.md', 'success:Re-converted from a.pdf']);
  });

  it.each([
    ['declined', { confirm: async () => false }, []],
    ['source missing', { fileExists: async () => false }, ['error:Source file not found: a.pdf']],
  ] as const)('changes nothing when %s', async (_name, overrides, messages) => {
    const { base, files, log } = fakeConversion(overrides);
    files.set('/w/a.md', 'old');
    expect(await reconvertFromSource('/w/a.md', '/w/a.pdf', base)).toBe(false);
    expect(files.get('/w/a.md')).toBe('old');
    expect(log).toEqual(messages);
  });
});

describe('pairing', () => {
  it('drops the answer for an older selection', async () => {
    const store = createPairingStore();
    let release: (value: string | null) => void = () => undefined;
    const slow = new Promise<string | null>((resolve) => (release = resolve));
    const services = {
      parseFile: async () => ({ frontmatter: { sourceFile: 'b.pdf' } }),
      findConvertedMarkdown: (path: string) => (path === '/w/a.pdf' ? slow : Promise.resolve(null)),
    };
    const first = store.getState().select('/w/a.pdf', services);
    await store.getState().select('/w/b.md', services);
    release('/w/a.md');
    await first;
    expect(store.getState()).toMatchObject({ path: '/w/b.md', source: '/w/b.pdf', converted: null });
  });

  it('finds the converted copy of a previewable file and nothing for other paths', async () => {
    const store = createPairingStore();
    const services = { parseFile: async () => Promise.reject(new Error('x')), findConvertedMarkdown: async () => '/w/a.md' };
    await store.getState().select('/w/a.pdf', services);
    expect(store.getState().converted).toBe('/w/a.md');
    await store.getState().select('/w/notes.md', services);
    expect(store.getState()).toMatchObject({ source: null, converted: null });
    await store.getState().select('virtual://1', services);
    expect(store.getState()).toMatchObject({ path: 'virtual://1', source: null, converted: null });
  });
});

describe('web import drains', () => {
  function fakeWebImport(queue: unknown[][], answers: Record<string, boolean>, overrides: Partial<WebImportServices> = {}) {
    const log: string[] = [];
    const actions: ToastAction[] = [];
    const services: WebImportServices = {
      drain: async () => queue.shift() ?? [],
      confirmImport: async (id, approved) => {
        log.push(`answer:${id}:${approved}`);
        return approved ? `/tmp/import/${id}.pdf` : null;
      },
      confirm: async ({ message }) => {
        log.push(`ask:${message}`);
        await new Promise((resolve) => setTimeout(resolve, 1));
        return answers[message] ?? false;
      },
      openAsDraft: async (path) => void log.push(`draft:${path}`),
      toasts: {
        loading: (text) => void log.push(`loading:${text}`),
        success: (text) => void log.push(`success:${text}`),
        error: (text, options) => {
          log.push(`error:${text}${options.description ? `|${options.description}` : ''}`);
          if (options.action !== undefined) actions.push(options.action);
        },
      },
      reportImportError: () => void log.push('report-form:import_error'),
      ...overrides,
    };
    return { services, log, actions };
  }
  const ask = (url: string) => `ask:A link wants Ostrel to import a document from: ${url}. Only continue if you trust this source.`;

  it('asks for each request one after another, sends the refusal and opens an approved download as a draft', async () => {
    const queue = [[{ request_id: 'r1', display_url: 'https://a.example/x.pdf' }], [{ request_id: 'r2', display_url: 'https://b.example/y.pdf' }]];
    const { services, log } = fakeWebImport(queue, { [ask('https://b.example/y.pdf').slice(4)]: true });
    const drain = createDrainChain(services);
    void drain();
    await drain();
    expect(log).toEqual([
      ask('https://a.example/x.pdf'),
      'answer:r1:false',
      ask('https://b.example/y.pdf'),
      'loading:Importing…',
      'answer:r2:true',
      'draft:/tmp/import/r2.pdf',
      'success:Document imported',
    ]);
  });

  it('reports an expired request, a failed import, and still handles the next request', async () => {
    const queue = [[{ request_id: 'gone', display_url: 'u1' }, { request_id: 'bad', display_url: 'u2' }, { request_id: 'ok', display_url: 'u3' }]];
    const { services, log, actions } = fakeWebImport(queue, { [ask('u1').slice(4)]: true, [ask('u2').slice(4)]: true, [ask('u3').slice(4)]: true }, {
      confirmImport: async (id) => {
        if (id === 'gone') return null;
        if (id === 'bad') throw 'Download timed out';
        return '/tmp/ok.md';
      },
    });
    await createDrainChain(services)();
    expect(log.filter((line) => !line.startsWith('ask') && !line.startsWith('loading'))).toEqual([
      'error:Import request expired. Try the link again.',
      'error:Import failed|Download timed out',
      'draft:/tmp/ok.md',
      'success:Document imported',
    ]);
    // Only the failed download offers "Report", which opens the form about the import.
    expect(actions.map((action) => action.label)).toEqual(['Report']);
    actions[0]!.onClick();
    expect(log.at(-1)).toBe('report-form:import_error');
  });

  it('asks the back end at once when no drain runs, and goes on after a failed drain', async () => {
    let calls = 0;
    const { services, log } = fakeWebImport([], {}, {
      drain: async () => {
        calls += 1;
        if (calls === 1) throw new Error('offline');
        return [{ request_id: 'r', display_url: 'u' }];
      },
    });
    const drain = createDrainChain(services);
    const first = drain();
    expect(calls).toBe(1);
    await first;
    await drain();
    expect(log).toEqual([ask('u'), 'answer:r:false']);
  });
});

describe('importAsDraft', () => {
  function fakeDrafts(answer: unknown) {
    const log: string[] = [];
    const drafts: unknown[] = [];
    const services: DraftImportServices = {
      convertForImport: async (path) => (log.push(`convert:${path}`), answer),
      readFile: async () => '---\ntitle: Web page\nid: theirs\n---\nHello\n',
      createDraft: (input) => (drafts.push(input), 'virtual://draft'),
      select: (path) => void log.push(`select:${path}`),
      toasts: {
        loading: (text) => void log.push(`loading:${text}`),
        // Each conversion's notification has an id of its own: its kind and its key.
      dismiss: (id) => void log.push(`dismiss:${id.replace(/:.*/, '')}`),
        success: (text) => void log.push(`success:${text}`),
        warning: (text) => void log.push(`warning:${text}`),
        error: (text) => void log.push(`error:${text}`),
      },
    };
    return { services, log, drafts };
  }

  it('turns a conversion into a draft for the destination folder, with its ids', async () => {
    const { services, log, drafts } = fakeDrafts({ title: 'Report', frontmatter: '---\nid: d1\n---\n', content: 'Body', document_id: 'd1', import_id: 'i1', warnings: ['w'] });
    expect(await importAsDraft('/x/report.pdf', '/w/sub', services)).toBe('virtual://draft');
    expect(drafts).toEqual([{ targetFolder: '/w/sub', title: 'Report', frontmatter: '---\nid: d1\n---\n', initialContent: 'Body', documentId: 'd1', importId: 'i1' }]);
    expect(log).toEqual(['loading:Converting document...', 'convert:/x/report.pdf', 'dismiss:import-convert', 'warning:w', 'select:virtual://draft', 'success:Imported report.pdf']);
  });

  it('converts a downloaded foreign file and reads a downloaded Markdown file without its id', async () => {
    const pdf = fakeDrafts({ title: 'P', content: 'x' });
    await downloadAsDraft('/tmp/i/a.pdf', pdf.services);
    expect(pdf.log).toContain('convert:/tmp/i/a.pdf');
    const md = fakeDrafts(null);
    await downloadAsDraft('/tmp/i/a.md', md.services);
    expect(md.log).toEqual(['select:virtual://draft']);
    expect(md.drafts).toEqual([{ title: 'Web page', frontmatter: '---\ntitle: Web page\n---\n', initialContent: 'Hello\n' }]);
  });
});

describe('the "Report" action of a failed import', () => {
  const failing = (message: string) => async () => Promise.reject(message);

  it.each([
    ['a conversion', (services: ConversionServices) => convertToMarkdown('/w/a.pdf', services), 'Conversion failed: broken'],
    ['a re-conversion', (services: ConversionServices) => reconvertFromSource('/w/a.md', '/w/a.pdf', { ...services, fileExists: async () => true }), 'Re-conversion failed: broken'],
  ])('%s offers it, and it opens the report form about the import', async (_name, run, text) => {
    const { base, log, actions } = fakeConversion({ convertForImport: failing('broken') });
    await run(base);
    expect(log).toContain(`error:${text}`);
    expect(actions.map((action) => action.label)).toEqual(['Report']);
    actions[0]!.onClick();
    expect(log.at(-1)).toBe('report-form:import_error');
  });

  it('a missing source and a successful conversion offer none', async () => {
    const missing = fakeConversion({ fileExists: async () => false });
    await reconvertFromSource('/w/a.md', '/w/a.pdf', missing.base);
    const fine = fakeConversion();
    await convertToMarkdown('/w/a.pdf', fine.base);
    expect([...missing.actions, ...fine.actions]).toEqual([]);
  });
});

describe('the "Cancel" of a conversion in progress', () => {
  // A conversion that answers only when its request is aborted, as the bridge's does; the Cancel
  // is taken from the loading notification.
  function cancellable(overrides: Partial<ConversionServices> = {}) {
    const fake = fakeConversion(overrides);
    const stopped: string[] = [];
    const sentKeys: string[] = [];
    let cancel: ToastAction | undefined;
    const services: ConversionServices = {
      ...fake.base,
      convertForImport: (path, handle) =>
        new Promise((_resolve, reject) => {
          fake.log.push(`convert:${path}`);
          if (handle !== undefined) sentKeys.push(handle.key);
          handle?.signal.addEventListener('abort', () => reject(new Error('The operation was aborted.')));
        }),
      stopConversion: async (key) => void stopped.push(key),
      toasts: {
        ...fake.base.toasts,
        loading: (text, options) => {
          fake.log.push(`loading:${text}`);
          cancel = options?.action;
        },
      },
    };
    return { ...fake, services, stopped, sentKeys, pressCancel: () => cancel!.onClick(), cancelLabel: () => cancel?.label };
  }

  it.each([
    ['a conversion', (services: ConversionServices) => convertToMarkdown('/w/a.pdf', services), null],
    ['a re-conversion', (services: ConversionServices) => reconvertFromSource('/w/a.md', '/w/a.pdf', { ...services, fileExists: async () => true }), false],
  ])('%s ends at the Cancel: the back end is told the call\'s key, nothing is written and no failure is shown', async (_name, run, ended) => {
    const fake = cancellable();
    const running = run(fake.services);
    await vi.waitFor(() => expect(fake.cancelLabel()).toBe('Cancel'));
    await vi.waitFor(() => expect(fake.sentKeys).toHaveLength(1));
    fake.pressCancel();
    await expect(running).resolves.toBe(ended);
    expect(fake.stopped).toEqual(fake.sentKeys);
    expect(fake.files.size).toBe(0);
    expect(fake.log.filter((line) => line.startsWith('error:'))).toEqual([]);
  });

  it('an import as a draft ends at the Cancel with ConversionCancelledError and makes no draft', async () => {
    let cancel: ToastAction | undefined;
    const stopped: string[] = [];
    const drafts: unknown[] = [];
    const services: DraftImportServices = {
      convertForImport: (_path, handle) =>
        new Promise((_resolve, reject) => handle?.signal.addEventListener('abort', () => reject(new Error('aborted')))),
      stopConversion: async (key) => void stopped.push(key),
      readFile: async () => '',
      createDraft: (input) => {
        drafts.push(input);
        return 'draft';
      },
      select: () => undefined,
      toasts: { loading: (_text, options) => void (cancel = options?.action), dismiss: () => undefined, success: () => undefined, warning: () => undefined, error: () => undefined },
    };
    const running = importAsDraft('/w/a.docx', '', services);
    await vi.waitFor(() => expect(cancel?.label).toBe('Cancel'));
    cancel!.onClick();
    await expect(running).rejects.toSatisfy(isConversionCancelled);
    expect(stopped).toHaveLength(1);
    expect(drafts).toEqual([]);
  });
});

describe('conversions side by side', () => {
  // Conversions that answer when told to, each notification kept by its id as a page keeps them.
  function sideBySide() {
    const shown = new Map<string, { text: string; description?: string; cancel?: ToastAction }>();
    const pending = new Map<string, { resolve: (value: unknown) => void; reject: (error: unknown) => void }>();
    const queues = new Map<string, (running: number | null) => void>();
    const fake = fakeConversion();
    const services: ConversionServices = {
      ...fake.base,
      convertForImport: (path, handle) =>
        new Promise((resolve, reject) => {
          pending.set(path, { resolve, reject });
          handle?.signal.addEventListener('abort', () => reject(new Error('aborted')));
        }),
      stopConversion: async () => undefined,
      followQueue: (key, onChange) => {
        queues.set(key, onChange);
        return () => queues.delete(key);
      },
      toasts: {
        ...fake.base.toasts,
        loading: (text, options) => void shown.set(options!.id!, { text, description: options?.description, cancel: options?.action }),
        dismiss: (id) => void shown.delete(id),
      },
    };
    const noticeOf = (fileName: string) => [...shown.entries()].find(([, notice]) => notice.description?.startsWith(fileName));
    return { services, shown, pending, queues, noticeOf };
  }

  it('each keeps its own notice and Cancel, and says while it waits for its turn', async () => {
    const { services, shown, pending, queues, noticeOf } = sideBySide();
    const first = convertToMarkdown('/w/first.pdf', services);
    const second = importAsDraft('/w/second.docx', '', { ...services, readFile: async () => '', createDraft: () => 'virtual://d', select: () => undefined });
    const third = convertToMarkdown('/w/third.pdf', services);
    await vi.waitFor(() => expect(pending.size).toBe(3));
    expect([...shown.values()].map((notice) => [notice.text, notice.description])).toEqual([
      ['Converting document...', 'first.pdf'],
      ['Converting document...', 'second.docx'],
      ['Converting document...', 'third.pdf'],
    ]);

    // The third waits behind the other two, then its turn comes.
    const [thirdId] = noticeOf('third.pdf')!;
    const thirdKey = thirdId.slice(thirdId.indexOf(':') + 1);
    queues.get(thirdKey)!(2);
    expect(shown.get(thirdId)?.description).toBe('third.pdf: Waiting for its turn: 2 other conversions are running');
    queues.get(thirdKey)!(null);
    expect(shown.get(thirdId)?.description).toBe('third.pdf');

    // The first's Cancel ends the first alone; the second ending takes only its own notice away.
    noticeOf('first.pdf')![1].cancel!.onClick();
    await expect(first).resolves.toBeNull();
    pending.get('/w/second.docx')!.resolve({ title: 'S', content: 'x' });
    await second;
    expect([...shown.values()].map((notice) => notice.description)).toEqual(['third.pdf']);
    expect(queues.size).toBe(1);
    pending.get('/w/third.pdf')!.resolve({ content: 'y', suggested_target_path: '/w/third.md' });
    await expect(third).resolves.toBe('/w/third.md');
    expect(shown.size).toBe(0);
    expect(queues.size).toBe(0);
  });
});
