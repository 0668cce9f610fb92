// @vitest-environment jsdom
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OstrelItem } from '../ostrels/catalogue';
import { editorPopups, isPopupOpen } from '../popups/popupField';
import { selectionRun } from '../selectionActions/selectionRun';
import { targetLine } from './GoToLineDialog';
import { linkMarkdown } from './LinkDialog';
import { editorMenuSections, type MenuSectionInput } from './menuSections';
import { shortcutTooltip } from './SelectionToolbar';
import { installToolbarController } from './toolbarController';
import { TOOLBAR_POPUP_ID } from './toolbarStore';

const recipe = (id: string, extra: Partial<OstrelItem> = {}): OstrelItem => ({ id, name: id.toUpperCase(), output: { type: 'text' }, ...extra });

describe('menu sections', () => {
  const base: MenuSectionInput = {
    markdown: true,
    text: 'notice',
    from: 10,
    to: 16,
    toolbarOstrels: [recipe('tighten'), recipe('broken', { broken_reasons: ['no template'] })],
    allOstrels: [recipe('tighten'), recipe('broken', { broken_reasons: ['no template'] }), recipe('summarize'), recipe('check', { output: { type: 'playbook_verdicts' } })],
    runningOstrelId: null,
  };
  const actions = { askAboutThis: vi.fn(), aiRewrite: vi.fn(), runOstrel: vi.fn(), findInDocument: vi.fn() };
  const shape = (input: MenuSectionInput) =>
    editorMenuSections(input, actions).map((section) => `${section.id}: ${section.items.map((item) => `${item.key}${item.disabled ? '(off)' : ''}${item.submenu !== undefined ? `[${item.submenu.map((sub) => sub.key).join(' ')}]` : ''}`).join(' ')}`);

  it.each([
    ['a word', base, ['ai: ask-about-this ai-rewrite', 'ostrels: ostrel-tighten ostrel-broken(off) more-ostrels[ostrel-summarize]', 'document: find-in-document']],
    ['a blank selection', { ...base, text: '   ', to: 13 }, ['ai: ask-about-this(off) ai-rewrite(off)', 'document: find-in-document']],
    ['300 characters', { ...base, text: 'x'.repeat(300), to: 310 }, ['ai: ask-about-this ai-rewrite', 'ostrels: ostrel-tighten ostrel-broken(off) more-ostrels[ostrel-summarize]']],
    ['a running recipe', { ...base, runningOstrelId: 'tighten' }, ['ai: ask-about-this ai-rewrite', 'ostrels: ostrel-tighten(off) ostrel-broken(off) more-ostrels[ostrel-summarize]', 'document: find-in-document']],
    ['no other recipes', { ...base, allOstrels: base.toolbarOstrels }, ['ai: ask-about-this ai-rewrite', 'ostrels: ostrel-tighten ostrel-broken(off)', 'document: find-in-document']],
    ['a file that is not Markdown', { ...base, markdown: false }, ['document: find-in-document']],
  ])('%s', (_name, input, expected) => {
    expect(shape(input)).toEqual(expected);
  });

  it('hands the chosen recipe to the run', () => {
    const ostrels = editorMenuSections(base, actions).find((section) => section.id === 'ostrels')!;
    ostrels.items.find((item) => item.key === 'more-ostrels')!.submenu![0]!.onSelect!();
    expect(actions.runOstrel).toHaveBeenCalledWith(expect.objectContaining({ id: 'summarize' }));
  });
});

describe('toolbar texts and dialog rules', () => {
  it('writes shortcuts in the platform form, links and target lines', () => {
    expect([shortcutTooltip('Bold', 'Cmd+B', false), shortcutTooltip('Link', 'Cmd+Shift+K', false), shortcutTooltip('Link', 'Cmd+Shift+K', true), shortcutTooltip('Code', 'Cmd+E', true)]).toEqual([
      'Bold (Ctrl+B)',
      'Link (Ctrl+Shift+K)',
      'Link (⌘⇧K)',
      'Code (⌘E)',
    ]);
    expect([linkMarkdown('the site', ' https://example.org '), linkMarkdown('x', '   ')]).toEqual(['[the site](https://example.org)', null]);
    expect([targetLine('0', 40), targetLine('12', 40), targetLine('99', 40), targetLine('', 40)]).toEqual([1, 12, 40, null]);
  });

  it('runs a recipe on the trimmed selection, or on the whole text when the selection is blank', () => {
    const text = 'Alpha beta.\n\n  gamma delta  \n';
    expect(selectionRun(text, '  gamma delta  ', '/docs/lease.md', 'doc_1')).toEqual({
      context: { content: 'gamma delta', document: { id: 'doc_1', title: 'lease', word_count: 4, tags: [] }, variables: {} },
      selectionText: '  gamma delta  ',
    });
    expect(selectionRun(text, ' ', '/docs/lease.md', null)).toEqual({
      context: { content: 'Alpha beta.\n\n  gamma delta', document: { id: '/docs/lease.md', title: 'lease', word_count: 4, tags: [] }, variables: {} },
      selectionText: null,
    });
    expect(selectionRun(text, 'beta', null, null).context).toEqual({ content: 'beta', variables: {} });
  });
});

describe('toolbar controller', () => {
  const views: EditorView[] = [];
  afterEach(() => {
    for (const view of views.splice(0)) view.destroy();
  });

  function editor(markdown = true) {
    const view = new EditorView({ state: EditorState.create({ doc: 'One two three.\n', extensions: [editorPopups()] }), parent: document.body.appendChild(document.createElement('div')) });
    views.push(view);
    const controller = installToolbarController(view, markdown, () => undefined);
    view.focus();
    return { view, controller };
  }
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  const shown = (view: EditorView) => isPopupOpen(view.state, TOOLBAR_POPUP_ID);

  it('shows only after the mouse button is released, and Escape closes it until the selection changes', async () => {
    const { view } = editor();
    view.contentDOM.dispatchEvent(new MouseEvent('mousedown', { button: 0, bubbles: true }));
    view.dispatch({ selection: EditorSelection.range(0, 3) });
    await settle();
    expect(shown(view)).toBe(false);
    window.dispatchEvent(new MouseEvent('mouseup', { button: 0 }));
    await settle();
    expect(shown(view)).toBe(true);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await settle();
    expect(shown(view)).toBe(false);
    view.dispatch({ selection: EditorSelection.range(4, 7) });
    await settle();
    expect(shown(view)).toBe(true);
    view.dispatch({ selection: EditorSelection.cursor(2) });
    await settle();
    expect(shown(view)).toBe(false);
  });

  it('stays away outside Markdown and while the right-click menu is open', async () => {
    const plain = editor(false);
    plain.view.dispatch({ selection: EditorSelection.range(0, 3) });
    await settle();
    expect(shown(plain.view)).toBe(false);
    const { view, controller } = editor();
    controller.setContextMenuOpen(true);
    view.dispatch({ selection: EditorSelection.range(0, 3) });
    await settle();
    expect(shown(view)).toBe(false);
    controller.setContextMenuOpen(false);
    await settle();
    expect(shown(view)).toBe(true);
  });
});
