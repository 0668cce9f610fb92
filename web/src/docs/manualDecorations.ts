// The manual's additions to the read-only article view: media blocks, inline icons and action
// buttons, as widgets over their Markdown source.

import { RangeSetBuilder, StateField, type EditorState, type Extension } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import { iconDataUrl } from '../icons/pictures';
import { actionButton, iconMarkers, mediaBlock, type ActionButton, type MediaBlock } from './manualMarkup';

export type ActionHandler = (label: string, command: string, params: Readonly<Record<string, string>>) => void;

class MediaWidget extends WidgetType {
  constructor(private readonly media: MediaBlock) {
    super();
  }
  override eq(other: MediaWidget): boolean {
    return other.media.url === this.media.url && other.media.alt === this.media.alt && other.media.width === this.media.width;
  }
  toDOM(): HTMLElement {
    const wrap = document.createElement('div');
    wrap.className = 'cm-docs-media';
    const fail = () => {
      const box = document.createElement('span');
      box.className = 'cm-media-error';
      box.textContent = this.media.alt || this.media.url;
      wrap.replaceChildren(box);
    };
    let element: HTMLImageElement | HTMLVideoElement;
    if (this.media.video) {
      const video = document.createElement('video');
      Object.assign(video, { autoplay: true, loop: true, muted: true, playsInline: true, preload: 'metadata' });
      element = video;
    } else {
      const image = document.createElement('img');
      image.loading = 'lazy';
      image.alt = this.media.alt;
      element = image;
    }
    element.src = this.media.url;
    element.style.maxWidth = '100%';
    element.style.height = 'auto';
    if (this.media.width !== null) element.style.width = `${this.media.width}px`;
    element.addEventListener('error', fail);
    wrap.append(element);
    return wrap;
  }
}

class IconWidget extends WidgetType {
  constructor(private readonly url: string) {
    super();
  }
  override eq(other: IconWidget): boolean {
    return other.url === this.url;
  }
  toDOM(): HTMLElement {
    const image = document.createElement('img');
    image.className = 'cm-docs-icon';
    image.src = this.url;
    image.alt = '';
    image.setAttribute('aria-hidden', 'true');
    return image;
  }
}

class ActionWidget extends WidgetType {
  constructor(private readonly action: ActionButton, private readonly onAction: ActionHandler) {
    super();
  }
  override eq(other: ActionWidget): boolean {
    return other.action.label === this.action.label && other.action.command === this.action.command;
  }
  toDOM(): HTMLElement {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'cm-action-block-btn';
    button.textContent = this.action.label;
    if (!this.action.known) {
      button.disabled = true;
      button.title = `Unknown command: ${this.action.command}`;
    } else button.addEventListener('click', () => this.onAction(this.action.label, this.action.command, this.action.params));
    return button;
  }
  // The button's own events: the editor setting its selection at the press would move the article
  // under the pointer between press and release, and the click would be lost.
  override ignoreEvent(): boolean {
    return true;
  }
}

function build(state: EditorState, onAction: ActionHandler): DecorationSet {
  const ranges: { from: number; to: number; decoration: Decoration }[] = [];
  const doc = state.doc;
  for (let number = 1; number <= doc.lines; number++) {
    const line = doc.line(number);
    const media = mediaBlock(line.text);
    if (media !== null) {
      ranges.push({ from: line.from, to: line.to, decoration: Decoration.replace({ widget: new MediaWidget(media), block: true }) });
      continue;
    }
    const action = actionButton(line.text);
    if (action !== null) ranges.push({ from: line.from, to: line.to, decoration: Decoration.replace({ widget: new ActionWidget(action, onAction), block: true }) });
  }
  const text = doc.toString();
  for (const marker of iconMarkers(text)) {
    if (ranges.some((range) => marker.from >= range.from && marker.from < range.to)) continue;
    const url = iconDataUrl(marker.name);
    ranges.push(
      url === null
        ? { from: marker.from, to: marker.to, decoration: Decoration.mark({ class: 'cm-docs-icon-literal' }) }
        : { from: marker.from, to: marker.to, decoration: Decoration.replace({ widget: new IconWidget(url) }) },
    );
  }
  ranges.sort((a, b) => a.from - b.from);
  const builder = new RangeSetBuilder<Decoration>();
  for (const range of ranges) builder.add(range.from, range.to, range.decoration);
  return builder.finish();
}

/** The manual's widgets; the article is read-only, so they are built once per document. */
export function manualDecorations(onAction: ActionHandler): Extension {
  return StateField.define<DecorationSet>({
    create: (state) => build(state, onAction),
    update: (value, transaction) => (transaction.docChanged ? build(transaction.state, onAction) : value),
    provide: (field) => EditorView.decorations.from(field),
  });
}
