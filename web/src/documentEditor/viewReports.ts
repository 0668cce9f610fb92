// What one editor view tells the page as it changes: its text to the current-document store (at
// once, or once a CSV grid's typing pauses), its reading progress, the viewport and the section
// the caret's reader is in, the headings and the outline. Each report waits for its own timer and
// is made only while the view is still the mounted one; dispose stops every timer and sends a
// text still waiting.

import type { EditorView } from '@codemirror/view';
import type { MutableRefObject } from 'react';
import { headingAtOrBefore, headingsField, sectionsOf, type Heading } from '../editor/headings';
import { outlineOf, type OutlineRun } from '../editor/outlineParse';
import { readingProgress, scrollPercentage } from '../editor/viewMath';
import type { HeldText } from '../saving/api';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useUserContextStore } from '../stores/userContextStore';
import { documentText } from './documentText';

const SECTIONS_DELAY_MS = 200;
export const SCROLL_SETTLE_MS = 500;
/** How long the CSV grid's typing pauses before the current-document store takes the text. */
const TEXT_PUBLISH_DELAY_MS = 300;

export interface ViewReportTargets {
  readonly filePath: string;
  readonly markdownDocument: boolean;
  /** Whether `view` is still the editor's mounted view. */
  readonly isCurrent: (view: EditorView) => boolean;
  readonly onReadingProgressChange: (percent: number | null) => void;
  readonly onSectionsChange: (headings: readonly Heading[]) => void;
  /** The progress told last, kept across the views of one editor so that a rebuild tells no repeat. */
  readonly lastProgress: MutableRefObject<number | null | undefined>;
}

/** The text position at the top of the view (the start of the line block there). */
export function topPosition(view: EditorView): number {
  const padding = view.documentPadding.top;
  return view.lineBlockAtHeight(Math.max(0, view.scrollDOM.scrollTop - padding) + 4).from;
}

export function createViewReports(targets: ViewReportTargets) {
  const { filePath, markdownDocument, isCurrent } = targets;
  let sectionsTimer: ReturnType<typeof setTimeout> | null = null;
  let viewportTimer: ReturnType<typeof setTimeout> | null = null;
  let textTimer: ReturnType<typeof setTimeout> | null = null;
  let outlineRun: OutlineRun | null = null;
  const { lastProgress } = targets;

  const publishText = (text: string | HeldText) => {
    if (textTimer !== null) clearTimeout(textTimer);
    textTimer = null;
    useCurrentDocumentStore.getState().setDocument(filePath, text, true);
  };
  const publishTextLater = (view: EditorView) => {
    if (textTimer !== null) clearTimeout(textTimer);
    textTimer = setTimeout(() => {
      textTimer = null;
      if (isCurrent(view)) useCurrentDocumentStore.getState().setDocument(filePath, documentText(view.state), true);
    }, TEXT_PUBLISH_DELAY_MS);
  };

  const showProgress = (percent: number | null) => {
    if (percent === lastProgress.current) return;
    lastProgress.current = percent;
    targets.onReadingProgressChange(percent);
  };
  const readProgress = (view: EditorView) => {
    const { scrollTop, clientHeight, scrollHeight } = view.scrollDOM;
    return readingProgress(scrollTop, clientHeight, scrollHeight);
  };
  const reportProgress = (view: EditorView) => showProgress(readProgress(view));
  // After an edit the progress is read in the editor's own measuring pass, where the layout is
  // computed anyway: read straight from the update, it forces a layout of its own per keystroke.
  const progressMeasure = { key: {}, read: readProgress, write: showProgress };

  const reportViewport = (view: EditorView) => {
    const { scrollTop, clientHeight, scrollHeight } = view.scrollDOM;
    const headings = view.state.field(headingsField, false) ?? [];
    const top = topPosition(view);
    const current = headingAtOrBefore(headings, top);
    useUserContextStore.getState().setViewport({ scrollPercentage: scrollPercentage(scrollTop, clientHeight, scrollHeight), sectionDisplay: current?.title ?? null });
  };
  const reportViewportLater = (view: EditorView) => {
    if (viewportTimer !== null) clearTimeout(viewportTimer);
    viewportTimer = setTimeout(() => {
      viewportTimer = null;
      if (isCurrent(view)) reportViewport(view);
    }, SCROLL_SETTLE_MS);
  };

  const publishOutline = (view: EditorView) => {
    outlineRun?.cancel();
    const state = view.state;
    outlineRun = outlineOf(
      state,
      () => (isCurrent(view) ? view.state.doc : null),
      (headings) => useCurrentDocumentStore.getState().setSections(filePath, sectionsOf(headings, state.doc.length)),
    );
  };
  const reportSections = (view: EditorView) => {
    if (!markdownDocument) return;
    targets.onSectionsChange(view.state.field(headingsField, false) ?? []);
    publishOutline(view);
  };
  const reportSectionsLater = (view: EditorView) => {
    if (!markdownDocument) return;
    if (sectionsTimer !== null) clearTimeout(sectionsTimer);
    sectionsTimer = setTimeout(() => {
      sectionsTimer = null;
      if (isCurrent(view)) reportSections(view);
    }, SECTIONS_DELAY_MS);
  };

  /** Stops every timer; a text still waiting for the grid's pause is sent from `view` now. */
  const dispose = (view: EditorView | null) => {
    outlineRun?.cancel();
    for (const timer of [sectionsTimer, viewportTimer]) if (timer !== null) clearTimeout(timer);
    if (textTimer !== null && view !== null) publishText(documentText(view.state));
  };

  return { publishText, publishTextLater, reportProgress, progressMeasure, reportViewport, reportViewportLater, reportSections, reportSectionsLater, dispose };
}

export type ViewReports = ReturnType<typeof createViewReports>;
