// The block card that stands in for a fenced code block, and the fence header and footer shown while
// its source is edited. A card is drawn again only when what it shows changes: text typed above it
// moves it without drawing it again, so whatever it does on a press reads its block where it now is.

import { WidgetType, type EditorView } from '@codemirror/view';
import { cachedHeight, measureInto } from '../../editor/widgetHeights';
import { blockAt, type CodeBlock } from '../../editor/codeCards/blockData';
import { fencedBlocksOf as codeBlocksOf } from '../../editor/codeCards/blocksField';
import { copyButton } from './copyButton';
import { ensureLanguage, findLanguage, renderHighlighted } from '../../editor/codeCards/highlight';
import { attachCodePress, attachDiagramPress } from './cardPress';
import { registerCodeSelection } from './cardSelection';
import { drawDiagramBody } from '../diagrams/diagramBody';
import { type MarkerDisplayRecord, attachCodeMarkers, markersKey } from '../../markers/api';
import type { DiagramInput } from '../../charts/api';

const DIAGRAM_ESTIMATE = 220;

/** The render key: what the card shows. */
export function renderKey(block: CodeBlock, source: string, diagram: DiagramInput | null = null): string {
  const drawn = diagram === null ? [] : [diagram.code, diagram.problem ?? '', (diagram.colours ?? []).join(',')];
  return [block.language, block.languageAvailable ? '1' : '0', block.diagram ?? '', source, ...drawn].join('\u0000');
}

const unregister = new WeakMap<HTMLElement, () => void>();

export class CodeCardWidget extends WidgetType {
  readonly key: string;

  private readonly markers: string;

  constructor(
    readonly block: CodeBlock,
    readonly source: string,
    readonly records: readonly MarkerDisplayRecord[] = [],
    readonly diagram: DiagramInput | null = null,
  ) {
    super();
    this.key = renderKey(block, source, diagram);
    this.markers = markersKey(records);
  }

  /** What the card shows, its markers included: two cards of one identity draw the same. */
  get identity(): string {
    return `${this.key}\u0001${this.markers}`;
  }

  override eq(other: CodeCardWidget): boolean {
    return other.key === this.key && other.markers === this.markers;
  }

  override get estimatedHeight(): number {
    const cached = cachedHeight(this.key);
    if (cached !== undefined) return cached;
    if (this.block.diagram !== null) return DIAGRAM_ESTIMATE;
    return 59 + 20 * (this.block.code === '' ? 1 : this.block.code.split('\n').length);
  }

  override toDOM(view: EditorView): HTMLElement {
    const card = document.createElement('div');
    card.className = 'cm-codeblock-card';
    card.appendChild(this.drawWidget(view, card, null));
    measureInto(view, card, this.key);
    return card;
  }

  /** A diagram drawn again (a new scheme, a new text) keeps its earlier SVG until the new one is ready. */
  override updateDOM(dom: HTMLElement, view: EditorView): boolean {
    if (this.block.diagram === null || dom.querySelector('.cm-codeblock-diagram') === null) return false;
    const earlier = dom.querySelector('.cm-codeblock-diagram > svg');
    unregister.get(dom)?.();
    dom.replaceChildren(this.drawWidget(view, dom, earlier));
    measureInto(view, dom, this.key);
    return true;
  }

  private drawWidget(view: EditorView, card: HTMLElement, earlier: Element | null): HTMLElement {
    card.dataset.renderKey = this.key;
    const widget = document.createElement('div');
    widget.className = 'cm-codeblock-widget';
    widget.contentEditable = 'false';

    const header = document.createElement('div');
    header.className = 'cm-codeblock-header';
    const language = document.createElement('span');
    language.className = 'cm-codeblock-lang';
    language.textContent = (this.block.language || 'text').toLowerCase();
    header.append(language, copyButton(() => this.block.code));
    widget.appendChild(header);

    if (this.block.diagram !== null) {
      widget.appendChild(drawDiagramBody(view, card, this.block, this.key, earlier, this.diagram));
      attachDiagramPress(view, widget, () => this.blockNow(view, card));
      return widget;
    }
    const pre = document.createElement('pre');
    pre.className = 'cm-codeblock-code';
    const code = document.createElement('code');
    pre.appendChild(code);
    const description = findLanguage(this.block.language);
    renderHighlighted(code, this.block.code, description);
    if (description !== null && description.support === undefined) ensureLanguage(description, view);
    widget.appendChild(pre);
    const blockNow = () => this.blockNow(view, card);
    attachCodePress(view, pre, code, blockNow);
    attachCodeMarkers(view, pre, code, this.block, this.records);
    unregister.set(card, registerCodeSelection(card, code, blockNow));
    return widget;
  }

  /** The block as it now stands in the text: typing above a card moves it without drawing it again. */
  private blockNow(view: EditorView, card: HTMLElement): CodeBlock {
    if (!card.isConnected) return this.block;
    return blockAt(codeBlocksOf(view.state), view.posAtDOM(card)) ?? this.block;
  }

  override destroy(dom: HTMLElement): void {
    unregister.get(dom)?.();
  }

  override ignoreEvent(): boolean {
    return true;
  }
}

export class FenceHeaderWidget extends WidgetType {
  constructor(
    readonly language: string,
    readonly code: string,
  ) {
    super();
  }

  override eq(other: FenceHeaderWidget): boolean {
    return other.language === this.language && other.code === this.code;
  }

  toDOM(): HTMLElement {
    const header = document.createElement('span');
    header.className = 'cm-codeblock-fence-header';
    const language = document.createElement('span');
    language.className = 'cm-codeblock-lang';
    language.textContent = this.language || 'code';
    header.append(language, copyButton(() => this.code));
    return header;
  }

  override ignoreEvent(event: Event): boolean {
    return (event.target as Element | null)?.closest?.('.cm-codeblock-copy') != null;
  }
}

export class FenceFooterWidget extends WidgetType {
  override eq(): boolean {
    return true;
  }

  toDOM(): HTMLElement {
    const footer = document.createElement('span');
    footer.className = 'cm-codeblock-fence-footer';
    footer.setAttribute('aria-hidden', 'true');
    return footer;
  }
}
