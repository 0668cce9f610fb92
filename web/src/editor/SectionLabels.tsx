// The section names in the left margin of a Markdown document: for each heading in view, its name
// at the heading's height, to the left of the text column. Positions follow scrolling, resizing and
// every change of the editor's geometry.

import { useEffect, useState } from 'react';
import type { EditorView } from '@codemirror/view';
import { headingsField } from './headings';
import { GEOMETRY_EVENT } from './editorEvents';
import styles from './OstrelEditor.module.css';

export const MOUNT_DELAY_MS = 50;

interface Label {
  readonly key: string;
  readonly text: string;
  readonly top: number;
  readonly right: number;
}

function measure(view: EditorView, host: HTMLElement): Label[] {
  const headings = view.state.field(headingsField, false) ?? [];
  const { from, to } = view.viewport;
  const hostBox = host.getBoundingClientRect();
  const contentLeft = view.contentDOM.getBoundingClientRect().left + parseFloat(getComputedStyle(view.contentDOM).paddingLeft || '0');
  const labels: Label[] = [];
  for (const heading of headings) {
    if (heading.from < from || heading.from > to) continue;
    const coords = view.coordsAtPos(heading.from);
    if (coords === null) continue;
    labels.push({
      key: `${heading.from}:${heading.anchor}`,
      text: heading.sectionName,
      top: coords.top - hostBox.top,
      right: hostBox.right - contentLeft + 16,
    });
  }
  return labels;
}

export function SectionLabels({ view, host }: { readonly view: EditorView; readonly host: HTMLElement }) {
  const [labels, setLabels] = useState<Label[]>([]);
  useEffect(() => {
    let frame: number | null = null;
    const schedule = () => {
      if (frame !== null) return;
      frame = requestAnimationFrame(() => {
        frame = null;
        setLabels(measure(view, host));
      });
    };
    const timer = setTimeout(schedule, MOUNT_DELAY_MS);
    view.scrollDOM.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    view.dom.addEventListener(GEOMETRY_EVENT, schedule);
    return () => {
      clearTimeout(timer);
      if (frame !== null) cancelAnimationFrame(frame);
      view.scrollDOM.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
      view.dom.removeEventListener(GEOMETRY_EVENT, schedule);
    };
  }, [view, host]);
  return (
    <div className={styles.sectionLabels} aria-hidden="true">
      {labels.map((label) => (
        <span key={label.key} className={styles.sectionLabel} style={{ top: label.top, right: label.right }}>
          {label.text}
        </span>
      ))}
    </div>
  );
}
