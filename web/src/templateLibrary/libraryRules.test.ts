import { describe, expect, it } from 'vitest';
import {
  actionErrorText,
  bodyForNewDocument,
  defaultTemplateFilename,
  draftFrontmatter,
  folderForNewDocuments,
  instanceText,
  isDirty,
  menuTemplates,
  needsFillDialog,
  pickerDetail,
  placeholderToken,
  railDetail,
  readRailPlaceholders,
  rowBadges,
  safeFileStem,
  saveAsTemplateKind,
  saveUpdate,
  templatesOfKind,
  templateTitle,
  workingCopyOf,
} from './libraryRules';
import { readTemplateList, type TemplateDetail, type TemplateSummary } from './templateTypes';

const template = (id: string, extra: Partial<TemplateSummary> = {}): TemplateSummary => ({
  id,
  name: id,
  description: '',
  kind: 'document',
  output: 'md',
  builtin: false,
  metadata_error: false,
  path: `/data/templates/${id}`,
  ...extra,
});

describe('the order of a kind', () => {
  const list = [
    template('nda.playbook.md', { kind: 'playbook', builtin: true }),
    template('b-builtin.md', { builtin: true }),
    template('a-user.md'),
    template('mine.playbook.md', { kind: 'playbook' }),
    template('c-user.md'),
  ];
  it.each([
    ['document', ['a-user.md', 'c-user.md', 'b-builtin.md']],
    ['playbook', ['mine.playbook.md', 'nda.playbook.md']],
  ] as const)('%s: the user templates first, then the built-in ones, each in list order', (kind, ids) => {
    expect(templatesOfKind(list, kind).map((entry) => entry.id)).toEqual(ids);
  });

  it.each([
    [undefined, ['a-user.md', 'c-user.md', 'b-builtin.md'], false],
    [3, ['a-user.md', 'c-user.md', 'b-builtin.md'], false],
    [2, ['a-user.md', 'c-user.md'], true],
    [0, [], true],
  ] as const)('a menu with limit %s shows %j (cut: %s) and never a playbook', (limit, ids, cut) => {
    const menu = menuTemplates(list, limit);
    expect(menu.shown.map((entry) => entry.id)).toEqual(ids);
    expect(menu.cut).toBe(cut);
  });
});

describe('row badges and picker details', () => {
  it.each([
    ['a user Markdown document', template('a.md'), []],
    ['a built-in', template('a.md', { builtin: true }), ['Built-in']],
    ['a PDF document', template('a.md', { output: 'pdf' }), ['PDF']],
    ['a playbook never shows an output', template('a.playbook.md', { kind: 'playbook', output: 'html' }), []],
    ['unreadable metadata', template('a.md', { metadata_error: true, builtin: true, output: 'html' }), ['Built-in', 'HTML', 'Needs fixing']],
  ])('%s', (_name, entry, labels) => {
    const badges = rowBadges(entry);
    expect(badges.map((badge) => badge.label)).toEqual(labels);
    const fixing = badges.find((badge) => badge.label === 'Needs fixing');
    if (fixing !== undefined) {
      expect(fixing.variant).toBe('danger');
      expect(fixing.title).toBe("The properties at the top of this file can't be read.");
    }
  });

  it.each([
    [template('a.md'), ''],
    [template('a.md', { description: 'For clients' }), 'For clients'],
    [template('a.md', { builtin: true }), 'Built-in'],
    [template('a.md', { builtin: true, description: 'For clients' }), 'Built-in · For clients'],
  ])('picker detail of %j is %j', (entry, detail) => {
    expect(pickerDetail(entry)).toBe(detail);
  });
});

describe('default names', () => {
  it.each([
    ['Engagement letter', 'document', 'Engagement letter.md'],
    ['NDA (Customer)', 'playbook', 'NDA (Customer).playbook.md'],
    ['a/b\\c:d*e?f"g<h>i|j', 'document', 'a b c d e f g h i j.md'],
    ['  many   spaces  ', 'document', 'many spaces.md'],
    ['/:*?', 'document', 'Untitled.md'],
    ['', 'playbook', 'Untitled.playbook.md'],
  ] as const)('%j as a %s is %j', (name, kind, filename) => {
    expect(defaultTemplateFilename(name, kind)).toBe(filename);
  });

  it('keeps every other character of the name, accents included', () => {
    expect(safeFileStem('Umowa — zażółć')).toBe('Umowa — zażółć');
  });

  it.each([
    [null, 'Untitled template'],
    ['', 'Untitled template'],
    ['   ', 'Untitled template'],
    ['  Letter  ', 'Letter'],
  ])('the title %j becomes %j', (title, expected) => {
    expect(templateTitle(title)).toBe(expected);
  });
});

describe('the text a template starts a document with', () => {
  it.each([
    ['a plain body', '', '# Letter\n', '# Letter\n'],
    ['a body that starts with its own fence gets a line break', '', '---\nnot: front matter\n---\n', '\n---\nnot: front matter\n---\n'],
    ['a CR LF fence line counts too', '', '---\r\nx\r\n', '\n---\r\nx\r\n'],
    ['a longer first line is not a fence', '', '----\nrule\n', '----\nrule\n'],
    ['a fence later in the body changes nothing', '', 'intro\n---\n', 'intro\n---\n'],
    ['extra front matter becomes a block before the body', 'client: ACME\n', 'Dear {{NAME}}', '---\nclient: ACME\n---\n\nDear {{NAME}}'],
    ['extra front matter without its final line break', 'client: ACME', 'Body', '---\nclient: ACME\n---\n\nBody'],
    ['with extra front matter, a fenced body is left as it is', 'a: 1\n', '---\nb\n', '---\na: 1\n---\n\n---\nb\n'],
  ])('%s', (_name, extra, body, text) => {
    expect(instanceText({ extra_frontmatter: extra, body })).toBe(text);
  });

  it.each([
    ['---\nx\n', '\n---\nx\n'],
    ['text', 'text'],
    ['', ''],
  ])('the draft body of %j is %j', (body, expected) => {
    expect(bodyForNewDocument(body)).toBe(expected);
  });

  it.each([
    ['', '---\ntitle: Letter\nid: id-1\n---\n'],
    ['client: ACME\n', '---\ntitle: Letter\nid: id-1\nclient: ACME\n---\n'],
    ['client: ACME', '---\ntitle: Letter\nid: id-1\nclient: ACME\n---\n'],
  ])('a draft with extra front matter %j gets %j', (extra, frontmatter) => {
    expect(draftFrontmatter('Letter', extra, 'id-1')).toBe(frontmatter);
  });

  it.each([
    ['document', 'md', false, false],
    ['document', 'md', true, true],
    ['document', 'pdf', false, true],
    ['document', 'html', false, true],
    ['playbook', 'pdf', false, false],
    ['playbook', 'md', true, true],
  ] as const)('a %s with output %s and placeholders %s needs the fill dialog: %s', (kind, output, has, needed) => {
    expect(needsFillDialog(kind, output, has)).toBe(needed);
  });
});

describe('saving the open document as a template', () => {
  it.each([
    ['/w/Contract.playbook.md', '.playbook.md', 'playbook'],
    ['/w/Contract.PLAYBOOK.MD', '.PLAYBOOK.MD', 'playbook'],
    ['/w/letter.md', '.md', 'document'],
    [null, '.playbook.md', 'playbook'],
    [null, '.md', 'document'],
    ['/w/.playbook.md', '.md', 'document'],
  ] as const)('%j with extension %j is a %s', (path, extension, kind) => {
    expect(saveAsTemplateKind(path, extension)).toBe(kind);
  });

  it.each([
    ['a file inside a root', '/w/notes/a.md', ['/w'], '/w/notes'],
    ['a file at the top of a root', '/w/a.md', ['/w'], '/w'],
    ['a root at the drive root keeps its slash', '/a.md', ['/'], '/'],
    ['a file outside every root', '/elsewhere/a.md', ['/w'], ''],
    ['roots compare case-sensitively', '/W/a.md', ['/w'], ''],
    ['a sibling sharing the prefix is outside', '/work/a.md', ['/w'], ''],
    ['a backslash belongs to the file name', '/w/a\\b.md', ['/w'], '/w'],
    ['a draft has no folder', 'virtual://1-1', ['/w'], ''],
    ['the settings tab has no folder', 'settings://', ['/w'], ''],
    ['no tab', null, ['/w'], ''],
  ])('%s', (_name, path, roots, folder) => {
    expect(folderForNewDocuments(path, roots)).toBe(folder);
  });
});

describe("the editor's working copy", () => {
  const loaded: TemplateDetail = { ...template('a.md'), name: 'Letter', description: 'For clients', body: 'Dear', modified_ms: 5 };
  it.each([
    ['unchanged', {}, false],
    ['name', { name: 'Letter 2' }, true],
    ['description', { description: '' }, true],
    ['output', { output: 'pdf' as const }, true],
    ['body', { body: 'Dear {{NAME}}' }, true],
  ])('%s changed: dirty %s', (_name, patch, dirty) => {
    expect(isDirty({ ...workingCopyOf(loaded), ...patch }, loaded)).toBe(dirty);
  });

  it.each([
    ['document', '  For clients  ', { name: 'N', description: 'For clients', output: 'pdf', body: 'B' }],
    ['document', '   ', { name: 'N', description: null, output: 'pdf', body: 'B' }],
    ['playbook', 'x', { name: 'N', description: 'x', output: null, body: 'B' }],
  ] as const)('a %s save with description %j sends %j', (kind, description, update) => {
    expect(saveUpdate({ name: 'N', description, output: 'pdf', body: 'B' }, kind)).toEqual(update);
  });
});

describe('placeholders of the rail', () => {
  it.each([
    [{ name: 'NAME', type: 'text', count: 1 }, '{{NAME}}', ''],
    [{ name: 'START', type: 'date', count: 1 }, '{{START:date}}', 'date'],
    [{ name: 'NAME', type: 'text', count: 3 }, '{{NAME}}', '× 3'],
    [{ name: 'FEE', type: 'money', count: 2 }, '{{FEE:money}}', 'money · × 2'],
  ])('%j inserts %j with the detail %j', (placeholder, token, detail) => {
    expect(placeholderToken(placeholder.name, placeholder.type)).toBe(token);
    expect(railDetail(placeholder)).toBe(detail);
  });

  it('reads the extraction answer and skips malformed entries', () => {
    const answer = [
      { name: 'CLIENT', placeholderType: 'text', occurrences: [{}, {}] },
      { placeholderType: 'text' },
      null,
      { name: 'DUE', placeholderType: 'date', occurrences: [{}] },
    ];
    expect(readRailPlaceholders(answer)).toEqual([
      { name: 'CLIENT', type: 'text', count: 2 },
      { name: 'DUE', type: 'date', count: 1 },
    ]);
    expect(readRailPlaceholders({ error: 'x' })).toEqual([]);
  });
});

describe('reading the library', () => {
  it('keeps well-formed records, takes a null description as none and leaves out the rest', () => {
    const list = readTemplateList([
      { id: 'a.md', name: 'A', description: null, kind: 'document', output: 'pdf', builtin: false, path: '/t/a.md', metadata_error: false },
      { id: 'b.md', name: 'B', kind: 'letter', path: '/t/b.md' },
      { name: 'C', kind: 'document', path: '/t/c.md' },
      { id: 'd.playbook.md', name: '', kind: 'playbook', path: '/t/d.playbook.md', builtin: true, metadata_error: true },
    ]);
    expect(list).toEqual([
      { id: 'a.md', name: 'A', description: '', kind: 'document', output: 'pdf', builtin: false, metadata_error: false, path: '/t/a.md' },
      { id: 'd.playbook.md', name: 'd.playbook.md', description: '', kind: 'playbook', output: 'md', builtin: true, metadata_error: true, path: '/t/d.playbook.md' },
    ]);
  });

  it.each([
    [new Error('Give the template a name.'), 'Give the template a name.'],
    ['A plain refusal', 'A plain refusal'],
    [new Error(''), 'The template action did not complete.'],
    [{ code: 1 }, 'The template action did not complete.'],
    [undefined, 'The template action did not complete.'],
  ])('the error text of %j is %j', (error, text) => {
    expect(actionErrorText(error)).toBe(text);
  });
});
