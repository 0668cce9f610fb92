// The result chip at the right of a calculation line. A chip that is no error copies its text on a
// plain left click and says "copied" for a moment at its previous width; a failed copy changes nothing.

import { WidgetType } from '@codemirror/view';
import type { Chip } from './derived';

const COPIED_FOR_MS = 800;

function copyOnClick(element: HTMLElement, text: string): void {
  element.addEventListener('mousedown', (event) => {
    if (event.button === 0 && !event.ctrlKey && !event.metaKey) event.preventDefault();
  });
  element.addEventListener('click', (event) => {
    if (event.button !== 0 || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    event.stopPropagation();
    if (element.classList.contains('cm-variables-chip-copied')) return;
    void navigator.clipboard.writeText(text).then(
      () => {
        element.style.width = `${element.getBoundingClientRect().width}px`;
        element.textContent = 'copied';
        element.classList.add('cm-variables-chip-copied');
        setTimeout(() => {
          element.textContent = text;
          element.style.width = '';
          element.classList.remove('cm-variables-chip-copied');
        }, COPIED_FOR_MS);
      },
      (error: unknown) => console.warn('[calculations] Copy failed:', error),
    );
  });
}

export class ChipWidget extends WidgetType {
  constructor(readonly chip: Chip) {
    super();
  }

  override eq(other: ChipWidget): boolean {
    return other.chip.text === this.chip.text && other.chip.tier === this.chip.tier && other.chip.tooltip === this.chip.tooltip;
  }

  toDOM(): HTMLElement {
    const element = document.createElement('span');
    const { tier, text, tooltip } = this.chip;
    element.className = tier === 'error' ? 'cm-variables-chip cm-variables-chip-error' : `cm-variables-chip cm-variables-chip-${tier}`;
    element.textContent = text;
    if (tooltip !== '') element.title = tooltip;
    element.setAttribute('contenteditable', 'false');
    if (tier !== 'error') copyOnClick(element, text);
    return element;
  }

  override ignoreEvent(): boolean {
    return true;
  }
}
