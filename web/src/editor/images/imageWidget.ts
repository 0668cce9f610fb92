// The picture shown in place of an image line, or the chip that says why it cannot be shown. A picture
// is drawn again only when what it shows changes, not when typing above moves it.

import { EditorSelection } from '@codemirror/state';
import { WidgetType, type EditorView } from '@codemirror/view';
import { cachedHeight, rememberHeight } from '../widgetHeights';
import { objectUrlFor } from './objectUrls';

const ESTIMATE = 220;

export interface PictureSpec {
  readonly alt: string;
  readonly url: string;
  readonly width: number | null;
  readonly candidates: readonly string[];
  readonly error: string | null;
}

function errorChip(text: string, reason: string): HTMLElement {
  const chip = document.createElement('span');
  chip.className = 'cm-editor-image-error';
  chip.textContent = text;
  chip.title = reason;
  return chip;
}

export class PictureWidget extends WidgetType {
  readonly key: string;

  constructor(readonly spec: PictureSpec) {
    super();
    this.key = `${spec.width ?? ''}\u0000${spec.candidates[0] ?? spec.url}`;
  }

  override eq(other: PictureWidget): boolean {
    const a = this.spec;
    const b = other.spec;
    return a.alt === b.alt && a.url === b.url && a.width === b.width && a.error === b.error && a.candidates.join('\n') === b.candidates.join('\n');
  }

  override get estimatedHeight(): number {
    return cachedHeight(this.key) ?? ESTIMATE;
  }

  override toDOM(view: EditorView): HTMLElement {
    const block = document.createElement('div');
    block.className = 'cm-editor-image-block';
    const chipText = this.spec.alt || this.spec.url;
    if (this.spec.error !== null || this.spec.candidates.length === 0) {
      block.appendChild(errorChip(chipText, this.spec.error ?? 'Image not found'));
    } else {
      this.drawPicture(view, block, chipText);
    }
    block.addEventListener('mousedown', (event) => this.press(view, block, event));
    return block;
  }

  private drawPicture(view: EditorView, block: HTMLElement, chipText: string): void {
    const image = document.createElement('img');
    image.className = 'cm-editor-image';
    image.alt = this.spec.alt;
    image.loading = 'lazy';
    if (this.spec.width !== null) image.style.width = `${this.spec.width}px`;
    block.style.minHeight = `${this.estimatedHeight}px`;
    block.appendChild(image);
    const fail = (reason: string) => {
      block.style.minHeight = '';
      image.replaceWith(errorChip(chipText, reason));
    };
    image.addEventListener('load', () => {
      block.style.minHeight = '';
      view.requestMeasure({ read: () => rememberHeight(this.key, block.getBoundingClientRect().height) });
    });
    image.addEventListener('error', () => fail('Image failed to load'));
    const tryFrom = async (index: number, lastError: string): Promise<void> => {
      const path = this.spec.candidates[index];
      if (path === undefined) return fail(lastError);
      try {
        image.src = await objectUrlFor(path);
      } catch (error) {
        return tryFrom(index + 1, error instanceof Error ? error.message : String(error));
      }
    };
    void tryFrom(0, 'Image path could not be resolved');
  }

  /** `block` is the picture's element: its line is read where the picture now stands, as typing above moves it without drawing it again. */
  private press(view: EditorView, block: HTMLElement, event: MouseEvent): void {
    if (event.button !== 0) return;
    event.preventDefault();
    if (view.state.readOnly) return;
    const doc = view.state.doc;
    const line = doc.lineAt(view.posAtDOM(block));
    let caret: number;
    if (event.detail >= 2) caret = line.from;
    else if (line.number < doc.lines) caret = doc.line(line.number + 1).from;
    else caret = line.number > 1 ? doc.line(line.number - 1).to : line.to;
    view.focus();
    view.dispatch({ selection: EditorSelection.cursor(caret), userEvent: 'select.pointer', scrollIntoView: true });
  }

  override ignoreEvent(): boolean {
    return true;
  }
}
