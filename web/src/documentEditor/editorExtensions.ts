// The extension list of the document editor, in its fixed order (order decides precedence where two
// bind the same key). Markdown documents get the document features; any other text file gets line
// numbers, bracket closing and the language of its file name instead. A CSV file's editor is never
// shown (its grid is): it holds the text the grid writes into, so it gets only what follows the
// text (the change listener, history, markers and staged edits) and nothing that draws or measures.

import { closeBrackets, closeBracketsKeymap } from '@codemirror/autocomplete';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { bracketMatching, type LanguageSupport } from '@codemirror/language';
import { search, searchKeymap } from '@codemirror/search';
import { Compartment, type Extension } from '@codemirror/state';
import { drawSelection, EditorView, keymap, lineNumbers, placeholder, type ViewUpdate } from '@codemirror/view';
import { headingsField } from '../editor/headings';
import { activeLine, caretBlinking, clickToFocus, pasteWholeDocument } from '../editor/viewExtensions';
import { lineDirections } from '../editor/lineDirection';
import { documentFigures } from '../statusBar/api';
import { listKeys, taskLineKeys } from '../editor/markdown/listKeymap';
import { formattingKeys } from '../editor/markdown/formattingKeymap';
import { linkClicks, type NavigateLink } from '../editor/markdown/linkClicks';
import { revealedSpans } from '../editor/live/revealedSpans';
import { liveAtomicRanges, liveRendering, templatePlaceholders } from '../editor/live/liveRendering';
import { headingEnterKey, revealKeys } from '../editor/live/revealKeys';
import { caretSnapping } from '../editor/live/caretSnap';
import { syntaxColours, type SchemeName } from '../editor/theme/highlightStyle';
import { editorTheme } from '../editor/theme/editorTheme';
import type { EditorAppearance } from '../editor/settings/editorSettings';
import { editorPopups } from '../popups/popupField';
import { editorDocumentId } from '../editor/documentIdFacet';
import { editorMarkers } from '../markers/api';
import { isGeneratingFor, openCandidatesForMarkers, suggestedFixes } from '../suggestedFixes/api';
import { stagedEditsDisplay, stagedEditsReview } from '../stagedEdits/api';
import { selectionLayer } from '../selectionLayer/api';
import { selectionDragOut } from './selectionDrag';
import { sourceDrops } from './sourceDrop';
import { codeCards } from './codeCards/codeCards';
import { pictures } from '../editor/images/images';
import { hostPathFacet } from '../editor/hostPathFacet';
import { renderMermaidFacet } from '../editor/renderMermaidFacet';
import { markdownLanguage, wrappingExtension } from '../editor/extensions';
import { calculations } from '../calculations/api';
import { charts } from '../charts/api';
import { tables } from '../tables/api';
import { insertMenu } from '../insertMenu/api';

export { renderMermaidFacet };

export interface EditorCompartments {
  readonly theme: Compartment;
  readonly wrapping: Compartment;
  readonly mermaid: Compartment;
}

export function createCompartments(): EditorCompartments {
  return { theme: new Compartment(), wrapping: new Compartment(), mermaid: new Compartment() };
}

export interface EditorCallbacks {
  readonly onUpdate: (update: ViewUpdate) => void;
  readonly onFocusChange: (focused: boolean) => void;
  readonly navigateLink: () => NavigateLink | undefined;
  readonly onPastedFrontmatter: (frontmatter: string) => void;
  /** The session id of the document shown, read when needed. */
  readonly documentId: () => string | null | undefined;
}

export interface EditorExtensionOptions {
  readonly markdown: boolean;
  readonly appearance: EditorAppearance;
  readonly scheme: SchemeName;
  readonly placeholderText: string;
  readonly compartments: EditorCompartments;
  readonly callbacks: EditorCallbacks;
  /** The language of a code file, when one was found and loaded. */
  readonly language: LanguageSupport | null;
  /** The path of the document shown (pictures resolve and pastes save against it). */
  readonly hostPath?: string | null;
  /** The editor only holds the text of a grid and is never shown. */
  readonly hidden?: boolean;
}

/** What every editor of a document has, shown or not: its figures, popups, staged edits and markers. */
function documentFollowers(callbacks: EditorCallbacks): Extension[] {
  return [
    documentFigures(),
    editorPopups(),
    stagedEditsDisplay(),
    editorDocumentId.of(callbacks.documentId),
    stagedEditsReview(),
    editorMarkers({ isGenerating: isGeneratingFor, openCandidates: openCandidatesForMarkers }),
    suggestedFixes(),
  ];
}

/** What the hidden editor of a grid keeps: the text's listeners and state, nothing drawn. */
function hiddenEditorExtensions(options: EditorExtensionOptions): Extension[] {
  const { compartments, callbacks, appearance } = options;
  return [
    history(),
    EditorView.updateListener.of(callbacks.onUpdate),
    compartments.theme.of(editorTheme(appearance.theme)),
    compartments.wrapping.of(wrappingExtension(appearance.lineWrapping)),
    compartments.mermaid.of(renderMermaidFacet.of(appearance.renderMermaid)),
    ...documentFollowers(callbacks),
  ];
}

export function buildEditorExtensions(options: EditorExtensionOptions): Extension[] {
  if (options.hidden === true) return hiddenEditorExtensions(options);
  const { compartments, callbacks, appearance } = options;
  const common: Extension[] = [
    history(),
    keymap.of([...searchKeymap, ...defaultKeymap, ...historyKeymap]),
    search({ top: true }),
    drawSelection({ cursorBlinkRate: 1200 }),
    selectionLayer(),
    caretBlinking(),
    clickToFocus(),
    selectionDragOut(),
    syntaxColours(options.scheme),
    compartments.theme.of(editorTheme(appearance.theme)),
    placeholder(options.placeholderText),
    EditorView.updateListener.of(callbacks.onUpdate),
    EditorView.focusChangeEffect.of((_state, focusing) => {
      callbacks.onFocusChange(focusing);
      return null;
    }),
    compartments.wrapping.of(wrappingExtension(appearance.lineWrapping)),
    compartments.mermaid.of(renderMermaidFacet.of(appearance.renderMermaid)),
    bracketMatching(),
    activeLine(),
    lineDirections(),
    ...documentFollowers(callbacks),
  ];
  if (!options.markdown) {
    return [...common, lineNumbers(), closeBrackets(), keymap.of(closeBracketsKeymap), options.language ?? []];
  }
  return [
    ...common,
    listKeys(),
    taskLineKeys(),
    formattingKeys(),
    markdownLanguage(),
    headingsField,
    revealedSpans(),
    liveRendering(),
    calculations(),
    charts(),
    codeCards(),
    tables(callbacks.navigateLink),
    insertMenu(),
    hostPathFacet.of(options.hostPath ?? null),
    pictures(),
    liveAtomicRanges(),
    revealKeys(),
    caretSnapping(),
    headingEnterKey(),
    linkClicks(callbacks.navigateLink),
    sourceDrops(),
    pasteWholeDocument(callbacks.onPastedFrontmatter),
    templatePlaceholders(),
  ];
}
