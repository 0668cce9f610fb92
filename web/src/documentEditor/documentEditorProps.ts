// What the host of the document editor gives it and is told by it: the file, the tab's scroll
// target and the callbacks for the text, the headings, the history, the caret, the reading
// progress and the zoom.

import type { Heading } from '../editor/headings';
import type { LinkTarget } from '../files/linkClassification';
import type { ScrollTarget } from '../stores/scrollTargets';

export interface DocumentEditorProps {
  readonly filePath: string;
  readonly documentId?: string | null;
  readonly placeholderText?: string;
  readonly autoFocus?: boolean;
  readonly className?: string;
  readonly scrollTarget?: ScrollTarget | null;
  readonly onScrollTargetConsumed?: () => void;
  readonly onChange?: (text: string) => void;
  readonly onSave?: () => void;
  readonly onSectionsChange?: (headings: readonly Heading[]) => void;
  readonly onHistoryChange?: (canUndo: boolean, canRedo: boolean) => void;
  readonly onBlur?: () => void;
  readonly onNavigateLink?: (target: LinkTarget, href: string) => void;
  readonly onCursorChange?: (line: number, column: number) => void;
  readonly onReadingProgressChange?: (percent: number | null) => void;
  readonly onZoomChange?: (percent: number) => void;
}
