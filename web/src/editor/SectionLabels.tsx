// The section names in the left margin of a Markdown document: for each heading in view, its name
// at the heading's height, to the left of the text column. Positions follow scrolling, resizing and
// every change of the editor's geometry. They are read in the editor's own measuring pass, where the
// layout is computed anyway, and drawn again only when they changed: a keystroke that moves no label
// forces no layout of its own and draws nothing.

import { useEffect, useState } from 'react';
import type { EditorView } from '@codemirror/view';
import { headingsField, headingsWithin } from './headings';
import { GEOMETRY_EVENT, INSERT_PLUS_EVENT } from './editorEvents';
import styles from './DocumentEditor.module.css';

export const MOUNT_DELAY_MS = 50;

interface Label {
  readonly key: string;
  readonly text: string;
  readonly top: number;
  readonly right: number;
  /** The room the margin leaves: a label longer than it ends in an ellipsis instead of being cut. */
  readonly maxWidth: number;
}

/** The widest a label is drawn, and the narrowest margin that still shows labels. */
const LABEL_MAX_WIDTH = 120;
const LABEL_MIN_WIDTH = 32;
const LABEL_GAP = 16;
const MARGIN_PADDING = 8;
/** The space kept between a label and the margin's "+" button when both stand at one line. */
const PLUS_GAP = 6;

/** The "+" button's box while it is shown, relative to the viewport. */
function plusBox(view: EditorView): DOMRect | null {
  const button = view.dom.querySelector<HTMLElement>('.cm-insert-plus');
  return button === null || button.hidden ? null : button.getBoundingClientRect();
}

function measure(view: EditorView, host: HTMLElement): Label[] {
  const headings = view.state.field(headingsField, false) ?? [];
  const { from, to } = view.viewport;
  const hostBox = host.getBoundingClientRect();
  const contentLeft = view.contentDOM.getBoundingClientRect().left + parseFloat(getComputedStyle(view.contentDOM).paddingLeft || '0');
  const room = Math.min(LABEL_MAX_WIDTH, contentLeft - hostBox.left - LABEL_GAP - MARGIN_PADDING);
  if (room < LABEL_MIN_WIDTH) return [];
  const plus = plusBox(view);
  const labels: Label[] = [];
  // Found by position: a long note has thousands of headings, and this runs on every keystroke.
  for (const heading of headingsWithin(headings, from, to)) {
    const coords = view.coordsAtPos(heading.from);
    if (coords === null) continue;
    // On the line where the "+" stands, the label ends left of it instead of under it.
    const besidePlus = plus !== null && plus.top < coords.bottom && plus.bottom > coords.top && plus.right > contentLeft - LABEL_GAP - room;
    const rightEdge = besidePlus ? Math.min(contentLeft - LABEL_GAP, plus.left - PLUS_GAP) : contentLeft - LABEL_GAP;
    const width = Math.min(room, rightEdge - hostBox.left - MARGIN_PADDING);
    if (width < LABEL_MIN_WIDTH) continue;
    labels.push({
      key: `${heading.from}:${heading.anchor}`,
      text: heading.sectionName,
      top: coords.top - hostBox.top,
      right: hostBox.right - rightEdge,
      maxWidth: width,
    });
  }
  return labels;
}

function sameLabels(a: readonly Label[], b: readonly Label[]): boolean {
  return (
    a.length === b.length &&
    a.every((label, index) => {
      const other = b[index]!;
      return label.key === other.key && label.text === other.text && label.top === other.top && label.right === other.right && label.maxWidth === other.maxWidth;
    })
  );
}

export function SectionLabels({ view, host }: { readonly view: EditorView; readonly host: HTMLElement }) {
  const [labels, setLabels] = useState<Label[]>([]);
  useEffect(() => {
    let live = true;
    // One request at a time: with its key, a request made again before the pass replaces the waiting one.
    const request = {
      key: {},
      read: () => measure(view, host),
      write: (measured: Label[]) => {
        if (live) setLabels((shown) => (sameLabels(shown, measured) ? shown : measured));
      },
    };
    const schedule = () => view.requestMeasure(request);
    const timer = setTimeout(schedule, MOUNT_DELAY_MS);
    view.scrollDOM.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    view.dom.addEventListener(GEOMETRY_EVENT, schedule);
    view.dom.addEventListener(INSERT_PLUS_EVENT, schedule);
    return () => {
      live = false;
      clearTimeout(timer);
      view.scrollDOM.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
      view.dom.removeEventListener(GEOMETRY_EVENT, schedule);
      view.dom.removeEventListener(INSERT_PLUS_EVENT, schedule);
    };
  }, [view, host]);
  return (
    <div className={styles.sectionLabels} aria-hidden="true">
      {labels.map((label) => (
        <span key={label.key} className={styles.sectionLabel} style={{ top: label.top, right: label.right, maxWidth: label.maxWidth }}>
          {label.text}
        </span>
      ))}
    </div>
  );
}
